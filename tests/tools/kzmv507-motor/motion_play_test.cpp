// Motions with the real figure program: the shipped motions played by kzmv507-motor --play move
// the part of the figure they say and end with the window's published state equal to their
// last key; a motion recorded with --record from another program's commands plays back, on a
// fresh window posed elsewhere first, to the same state and the same picture.
//
// Screen geometry at the window's design size (view 408 x 377): the figure faces the camera,
// its right arm out to the left of the picture at y 160..182, its head under the banner above
// y 155, its legs from y 210 to 280 (measured on the pictures).
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/kzmv507_client.h"
#include "motion_files/motion_format.h"
#include "motion_files/motion_schedule.h"
#include "protocol/motor_map.h"
#include "tests/support/child_process.h"
#include "tests/support/running_figure.h"

namespace kzmv::e2e {
namespace {

constexpr int ViewWidth = 408, ViewHeight = 377;

struct TRegion {
    int x0, y0, x1, y1;
};
const TRegion WholeView{0, 0, ViewWidth, ViewHeight};

int Differences(const TScreenshot& a, const TScreenshot& b, TRegion r) {
    return CountDifferences(a, b, r.x0, r.y0, r.x1, r.y1);
}

// The settings a window that started afresh shows once the motion has played: the pose at
// its end, nothing for the motors it never names.
std::array<std::int32_t, kzmv507::MotorStateMotors> EndOf(const TMotion& motion) {
    const TMotionPose pose = PoseAt(motion, std::chrono::milliseconds(motion.PassLengthMs()));
    std::array<std::int32_t, kzmv507::MotorStateMotors> settings{};
    for (std::size_t m = 0; m < settings.size(); ++m)
        settings[m] = pose[m] == NotReached ? kzmv507::MotorSettingNotSet : pose[m];
    return settings;
}

// The picture once the window has drawn what it handled: polled until it stops changing.
TScreenshot Settled(TRunningFigure& figure) {
    TScreenshot last = figure.Shot();
    for (int same = 0; same < 3;) {
        std::this_thread::sleep_for(40ms);
        TScreenshot next = figure.Shot();
        same = next == last ? same + 1 : 0;
        last = std::move(next);
    }
    return last;
}

// Waits until the window publishes these settings (20 s at most).
bool WaitForSettings(kzmv507::FigureClient& observer,
                     const std::array<std::int32_t, kzmv507::MotorStateMotors>& settings) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        const auto state = observer.GetMotorState();
        if (state && state->Settings == settings) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

testing::TChildResult RunTool(const std::vector<std::string>& arguments) {
    return testing::RunChild({KZMV_MOTOR_TOOL, arguments, {}, {}, {}, std::chrono::seconds(60)});
}

TEST(ShippedMotions, PlayVisiblyAndEndOnTheirLastKey) {
    struct TCase {
        const char* file;
        TRegion moves;       // where the figure changes while it plays
        int leastChanged;    // pixels there, at the motion's widest
        TRegion staysStill;  // where it does not, for a motion of one part
    };
    const TRegion arm{86, 97, 206, 187}, head{96, 0, 326, 137}, legs{136, 192, 296, 277};
    const TCase cases[] = {
        {"wave.motion", arm, 800, legs},
        {"nod.motion", head, 1000, legs},
        {"step.motion", legs, 800, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TRunningFigure figure(KZMV_FIGURE_PROGRAM);
        ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
        kzmv507::FigureClient observer;
        ASSERT_TRUE(observer.UseWindow(figure.Window()));
        const std::filesystem::path path = std::filesystem::path(KZMV_SOURCE_DIR) / "motions" / c.file;
        const TMotion motion = ReadMotionFile(path);
        const TScreenshot start = Settled(figure);

        // Watched while it plays: the widest change where the motion moves, and anywhere else.
        testing::TChildResult played;
        std::atomic<bool> done = false;
        std::thread tool([&] {
            played = RunTool({"--play", path.string(), "--window", std::to_string(figure.Window())});
            done = true;
        });
        int mostMoved = 0, mostElsewhere = 0;
        TScreenshot widest = start;
        while (!done) {
            const TScreenshot shot = figure.Shot();
            const int moved = Differences(shot, start, c.moves);
            if (moved > mostMoved) mostMoved = moved, widest = shot;
            mostElsewhere = std::max(mostElsewhere, Differences(shot, start, c.staysStill));
        }
        tool.join();
        EXPECT_EQ(played.ExitCode, 0) << played.Errors;
        SavePng(widest, ArtefactPath(std::string("motion_") + c.file + ".png"));
        EXPECT_GE(mostMoved, c.leastChanged);
        EXPECT_LT(mostElsewhere, 20);
        EXPECT_TRUE(WaitForSettings(observer, EndOf(motion))) << "the state is not the last key's";
    }
}

TEST(RecordedMotion, PlaysBackToTheSameStateAndPicture) {
    auto first = std::make_unique<TRunningFigure>(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(first->Ready()) << first->StartProblem();
    const std::string window = std::to_string(first->Window());
    const std::string file = ::testing::TempDir() + "recorded_by_e2e.motion";
    std::filesystem::remove(file);
    testing::TBackgroundChild recorder(KZMV_MOTOR_TOOL, {"--record", file, "--window", window},
                                       ::testing::TempDir() + "recorder.err");
    ASSERT_TRUE(recorder.WaitForErrors("Ctrl-C ends")) << recorder.Errors();

    // Another program poses the figure in three steps, a while apart (its own timing); --sync
    // returns once the window has handled and published each.
    const std::vector<std::vector<std::string>> poses{
        {"1", "60", "11", "60"}, {"0", "200", "12", "100", "24", "60"}, {"16", "130", "1", "90", "3", "150"}};
    for (const auto& pose : poses) {
        std::vector<std::string> arguments{"--sync", "--window", window};
        arguments.insert(arguments.end(), pose.begin(), pose.end());
        const testing::TChildResult sent = RunTool(arguments);
        ASSERT_EQ(sent.ExitCode, 0) << sent.Errors;
        std::this_thread::sleep_for(200ms);
    }
    recorder.Signal(SIGINT);
    ASSERT_EQ(recorder.Wait(), 0) << recorder.Errors();
    kzmv507::FigureClient observer;
    ASSERT_TRUE(observer.UseWindow(first->Window()));
    const auto recorded = observer.GetMotorState();
    ASSERT_TRUE(recorded);
    // The recording starts with the whole pose, so the motors the window had not received come
    // back at their start-up settings. The left upper arm's start-up pose lies between two
    // settings (a step from 0): the first window gets that setting too, for the same picture.
    std::array<std::int32_t, kzmv507::MotorStateMotors> whole = recorded->Settings;
    std::vector<std::string> startUp{"--sync", "--window", window};
    for (std::size_t m = 0; m < whole.size(); ++m)
        if (whole[m] == kzmv507::MotorSettingNotSet && HasChannel(MotorMap[m])) {
            whole[m] = MotorMap[m].StartUpSetting;
            startUp.insert(startUp.end(), {std::to_string(m), std::to_string(whole[m])});
        }
    ASSERT_EQ(RunTool(startUp).ExitCode, 0);
    const TScreenshot posed = Settled(*first);
    first.reset();
    const TMotion motion = ReadMotionFile(file);
    EXPECT_EQ(EndOf(motion), whole) << "the motion ends where the window was";
    EXPECT_GE(motion.PassLengthMs(), 400) << "the pauses between the poses are kept";

    TRunningFigure second(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(second.Ready()) << second.StartProblem();
    ASSERT_TRUE(observer.UseWindow(second.Window()));
    // Posed elsewhere first: the recording starts where the recording started all the same.
    ASSERT_EQ(
        RunTool({"--sync", "--window", std::to_string(second.Window()), "3", "60", "21", "100", "9", "200"}).ExitCode,
        0);
    const testing::TChildResult played = RunTool({"--play", file, "--window", std::to_string(second.Window())});
    ASSERT_EQ(played.ExitCode, 0) << played.Errors;
    EXPECT_TRUE(WaitForSettings(observer, whole));
    const TScreenshot replayed = Settled(second);
    SavePng(posed, ArtefactPath("recorded_pose.png"));
    SavePng(replayed, ArtefactPath("recorded_pose_played_back.png"));
    EXPECT_LT(Differences(posed, replayed, WholeView), 20) << "the same picture";
}

}  // namespace
}  // namespace kzmv::e2e
