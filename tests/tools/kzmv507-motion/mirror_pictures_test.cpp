// The mirror rule of every motor on the renderer's pictures: a pose seen from one side equals,
// flipped left to right, its mirror image (as `kzmv507-motion mirror` writes it) seen from the
// other side; and the same pose mirrored with one motor's rule turned the other way does not.
//
// The figure is not quite its own mirror image, so the pictures are compared by the figure's
// outline (what is not background), which leaves out its own asymmetries: the light comes from
// one side (shading), and the face pictures are drawn as they are (the start-up face winks with
// one eye). What remains are a few pixels along the edges, where the rasteriser rounds the
// two sides differently; and the neck: the model turns it 1.9 degrees to one side (bone 23
// neck_root, x 0.03345), so a nod tips the head a little sideways, a pixel or two along its
// outline, the same way whichever side it is mirrored to.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "motion_files/motion_editing.h"
#include "protocol/motor_map.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

// Seen from 35 degrees to one side, where forward and back show as well as left and right.
constexpr int Azimuth = 35;
// Pixels of the outlines that may differ, of some 25000 (at most 13 measured).
constexpr int EdgePixels = 30;
// Where the head nods a fifth of a turn (580 measured).
constexpr int NoddingHeadPixels = 800;
// At least this many differ when a rule is wrong (540 or more measured).
constexpr int WrongRulePixels = 400;

bool IsBackground(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 215; }

int OutlineDifferences(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += IsBackground(a.pixel(x, y)) != IsBackground(b.pixel(x, y));
    return count;
}

class MirrorPictures : public testing::TemporaryFolderTest {
protected:
    testing::TChildResult Run(const std::string& program, const std::vector<std::string>& arguments) {
        testing::TChildRun run;
        run.Program = program;
        run.Arguments = arguments;
        run.Environment["DISPLAY"] = std::nullopt;
        run.WorkingFolder = folder_;
        return testing::RunChild(run);
    }

    // The pose from the start-up pose, without the banner, seen from `azimuth`.
    QImage Picture(const std::vector<TMotorSetting>& pose, int azimuth) {
        std::vector<std::string> arguments{"--no-banner", "--azimuth", std::to_string(azimuth), "--out", "pose.png"};
        for (const TMotorSetting& s : pose)
            arguments.insert(arguments.end(), {std::to_string(s.Motor), std::to_string(s.Setting)});
        const testing::TChildResult drawn = Run(KZMV_RENDER_TOOL, arguments);
        EXPECT_EQ(drawn.ExitCode, 0) << drawn.Errors;
        return QImage(QString::fromStdString((folder_ / "pose.png").string())).convertToFormat(QImage::Format_RGB888);
    }

    // The pose as `kzmv507-motion mirror` mirrors it, from a motion of one key.
    std::vector<TMotorSetting> Mirrored(const std::vector<TMotorSetting>& pose) {
        std::ofstream(folder_ / "pose.motion") << "0 " << FormatMotorCommandLine(pose) << "\n";
        const testing::TChildResult mirrored = Run(KZMV_MOTION_TOOL, {"mirror", "pose.motion"});
        EXPECT_EQ(mirrored.ExitCode, 0) << mirrored.Errors;
        return ParseMotion(mirrored.Output).Keys.at(0).Settings;
    }
};

TEST_F(MirrorPictures, AMirroredPoseIsTheOriginalSeenInAMirror) {
    struct Case {
        const char* name;
        std::vector<TMotorSetting> pose;
        int motor;  // the motor whose rule is turned the other way for the wrong mirror image
        int allowed = EdgePixels;
    };
    const Case cases[] = {
        {"right forearm forward, arm twisted", {{0, 215}, {2, 191}}, 0},
        {"right upper arm half down", {{1, 80}}, 1},
        {"right arm twisted, forearm bent", {{2, 191}, {0, 220}}, 2},
        {"upper body bent forwards", {{3, 175}}, 3},
        {"right knee bent, leg forward", {{7, 170}, {5, 215}}, 5},
        {"right leg out to the side", {{6, 80}}, 6},
        {"right leg back", {{7, 80}}, 7},
        {"left forearm forward, arm twisted", {{8, 40}, {10, 63}}, 8},
        {"left upper arm half down", {{9, 80}}, 9},
        {"left arm twisted, forearm bent", {{10, 63}, {8, 30}}, 10},
        {"head turned to its right", {{11, 50}}, 11},
        {"head nodding down", {{12, 100}}, 12, NoddingHeadPixels},
        {"left knee bent, leg forward", {{15, 80}, {13, 210}}, 13},
        {"left leg out to the side", {{14, 170}}, 14},
        {"left leg forward", {{15, 80}}, 15},
        {"figure moved right", {{16, 131}}, 16},
        {"figure moved down, arm up", {{17, 122}, {1, 40}}, 17},
        {"figure moved away, arm up", {{18, 110}, {1, 40}}, 18},
        {"figure tipped forward, arm up", {{19, 100}, {1, 40}}, 19},
        {"figure rolled to its right, arm up", {{20, 100}, {1, 40}}, 20},
        {"figure turned to its right, arm up", {{21, 90}, {1, 40}}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TMotorSetting> mirrored = Mirrored(c.pose);
        std::vector<TMotorSetting> wrong = mirrored;
        for (std::size_t i = 0; i < c.pose.size(); ++i)
            if (c.pose[i].Motor == c.motor) wrong[i].Setting = 2 * 127 - wrong[i].Setting;
        ASSERT_NE(wrong, mirrored);

        const QImage original = Picture(c.pose, Azimuth);
        const QImage seenInAMirror = Picture(mirrored, -Azimuth).mirrored(true, false);
        const QImage wronglyMirrored = Picture(wrong, -Azimuth).mirrored(true, false);
        EXPECT_LE(OutlineDifferences(original, seenInAMirror), c.allowed) << FormatMotorCommandLine(mirrored);
        EXPECT_GE(OutlineDifferences(original, wronglyMirrored), std::max(WrongRulePixels, 2 * c.allowed))
            << FormatMotorCommandLine(wrong);
    }
}

TEST_F(MirrorPictures, TheStartUpPoseIsItsOwnMirrorImage) {
    std::vector<TMotorSetting> startUp;
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (HasChannel(MotorMap[std::size_t(motor)]))
            startUp.push_back({motor, MotorMap[std::size_t(motor)].StartUpSetting});
    const std::vector<TMotorSetting> mirrored = Mirrored(startUp);
    // Its mirror image sets every motor as it does, so the key stays as written.
    std::vector<TMotorSetting> reflected = MirroredSettings(startUp);
    std::sort(reflected.begin(), reflected.end(),
              [](const TMotorSetting& a, const TMotorSetting& b) { return a.Motor < b.Motor; });
    EXPECT_EQ(reflected, startUp);
    EXPECT_EQ(mirrored, startUp);
    const QImage front = Picture(startUp, 0);
    EXPECT_EQ(OutlineDifferences(front, Picture(mirrored, 0).mirrored(true, false)), 0);
}

}  // namespace
}  // namespace kzmv
