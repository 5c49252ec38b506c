// The pose library that comes with the figure (motions/poses.txt): every pose reads, looks as
// its name says on the figure posed from its start-up pose (where its arms, legs, body and face
// point), is named in this test's table, and the poses of one side mirror to those of the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "motion_files/motion_editing.h"
#include "protocol/motor_map.h"
#include "tests/support/posed_figure.h"

namespace kzmv {
namespace {

using namespace testing;

TMotion Library() {
    std::ifstream in(std::filesystem::path(KZMV_SOURCE_DIR) / "motions" / "poses.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Pose lines are lines of a motion as well; a key makes it one.
    return ParseMotion(text + "\n0\n");
}

// The figure in its start-up pose with the pose's settings sent after it.
void Pose(TPosedFigure& figure, const TNamedPose& pose) {
    for (const TMotorSetting& s : pose.Settings) figure.Command(s.Motor, s.Setting);
}

struct TPointing {
    TSegment segment;
    TXyz direction;
    float leastDot = 0.99f;  // the cosine of the angle allowed
};
constexpr float Diagonal = 0.68f;  // half-way between two directions: cos 45 degrees is 0.707

TEST(PoseLibrary, EveryPoseLooksAsItsNameSays) {
    struct Case {
        const char* name;
        std::vector<TPointing> pointing;
        std::vector<TPointing> facing = {};  // the face's direction, as a segment without bones
    };
    const Case cases[] = {
        {"start-up", {}},  // below: the joints where the figure starts
        {"arms-out",
         {{RightUpperArm, ItsRight}, {RightForearm, ItsRight}, {LeftUpperArm, ItsLeft}, {LeftForearm, ItsLeft}}},
        {"arms-down", {{RightUpperArm, Down}, {RightForearm, Down}, {LeftUpperArm, Down}, {LeftForearm, Down}}},
        {"arms-up", {{RightUpperArm, ItsRight}, {RightForearm, Up}, {LeftUpperArm, ItsLeft}, {LeftForearm, Up}}},
        {"arms-forward",
         {{RightUpperArm, Forward}, {RightForearm, Forward}, {LeftUpperArm, Forward}, {LeftForearm, Forward}}},
        {"right-arm-up", {{RightUpperArm, ItsRight}, {RightForearm, Up}, {LeftForearm, ItsLeft}}},
        {"left-arm-up", {{LeftUpperArm, ItsLeft}, {LeftForearm, Up}, {RightForearm, ItsRight}}},
        {"bow",
         {{Spine, Up, Diagonal},
          {Spine, Forward, Diagonal},
          {RightUpperArm, Down, Diagonal},
          {LeftUpperArm, Down, Diagonal},
          {RightThigh, Down},
          {LeftThigh, Down}},
         {{{}, Down, 0.8f}}},
        {"look-left", {{Spine, Up}}, {{{}, ItsLeft, Diagonal}, {{}, Forward, Diagonal}}},
        {"look-right", {{Spine, Up}}, {{{}, ItsRight, Diagonal}, {{}, Forward, Diagonal}}},
    };
    const TMotion library = Library();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TNamedPose* pose = library.FindPose(c.name);
        ASSERT_NE(pose, nullptr) << "not in motions/poses.txt";
        TPosedFigure figure;
        Pose(figure, *pose);
        for (const TPointing& p : c.pointing) {
            const TXyz d = figure.Direction(p.segment.From, p.segment.To);
            EXPECT_GT(Dot(d, p.direction), p.leastDot)
                << "bones " << p.segment.From << "-" << p.segment.To << " point " << d.x << " " << d.y << " " << d.z;
        }
        for (const TPointing& p : c.facing) {
            const TXyz face = figure.Facing();
            EXPECT_GT(Dot(face, p.direction), p.leastDot)
                << "the face looks " << face.x << " " << face.y << " " << face.z;
        }
    }
    // Every pose of the library is in the table above.
    for (const TNamedPose& pose : library.Poses)
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return pose.Name == c.name; }))
            << pose.Name << " is not checked";
}

TEST(PoseLibrary, StartUpIsThePoseTheFigureStartsIn) {
    const TMotion library = Library();
    const TNamedPose* startUp = library.FindPose("start-up");
    ASSERT_NE(startUp, nullptr);
    TPosedFigure start, posed;
    // Every motor with a channel, at its start-up setting.
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const TMotorDescription& d = MotorMap[std::size_t(motor)];
        const auto found = std::find_if(startUp->Settings.begin(), startUp->Settings.end(),
                                        [&](const TMotorSetting& s) { return s.Motor == motor; });
        EXPECT_EQ(found != startUp->Settings.end(), HasChannel(d)) << motor;
        if (found != startUp->Settings.end()) {
            EXPECT_EQ(found->Setting, d.StartUpSetting) << motor;
        }
    }
    // One setting step is 0.7 degrees; the upper arms' nearest setting is one step off.
    posed.Command(0, 127);
    Pose(posed, *startUp);
    for (int bone = 0; bone < 27; ++bone) EXPECT_LT(Length(posed.Joint(bone) - start.Joint(bone)), 2.0f) << bone;
}

TEST(PoseLibrary, EachSideMirrorsToTheOther) {
    const TMotion library = Library();
    const auto sameSet = [](std::vector<TMotorSetting> a, std::vector<TMotorSetting> b) {
        const auto byMotor = [](const TMotorSetting& x, const TMotorSetting& y) { return x.Motor < y.Motor; };
        std::sort(a.begin(), a.end(), byMotor);
        std::sort(b.begin(), b.end(), byMotor);
        return a == b;
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"start-up", "start-up"},        {"arms-out", "arms-out"},         {"arms-down", "arms-down"},
        {"arms-up", "arms-up"},          {"arms-forward", "arms-forward"}, {"bow", "bow"},
        {"right-arm-up", "left-arm-up"}, {"look-left", "look-right"},
    };
    for (const auto& [name, mirror] : pairs) {
        SCOPED_TRACE(name);
        ASSERT_NE(library.FindPose(name), nullptr);
        ASSERT_NE(library.FindPose(mirror), nullptr);
        EXPECT_TRUE(sameSet(MirroredSettings(library.FindPose(name)->Settings), library.FindPose(mirror)->Settings));
    }
}

}  // namespace
}  // namespace kzmv
