// kzmv507-motor --play and --record against a stand-in figure window: what a motion sends, on
// what timeline, how a faulty file and Ctrl-C end it, and what a recording of published states
// writes.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "motion_files/motion_format.h"
#include "motion_files/motion_schedule.h"
#include "protocol/motor_map.h"
#include "tests/client/stand_in_window.h"
#include "tests/support/child_process.h"

namespace kzmv {
namespace {

using namespace client_test;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

std::string WriteMotion(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// The last setting each motor received.
std::map<long, long> LastSettings(const std::vector<Received>& received) {
    std::map<long, long> last;
    for (const Received& r : received) last[r.param1] = r.param2;
    return last;
}

// The tool as a child process of its own, so that the test can signal it.
class ToolProcess : public testing::TBackgroundChild {
public:
    ToolProcess(const std::vector<std::string>& arguments, const std::string& errorFile)
        : TBackgroundChild(KZMV_MOTOR_TOOL, arguments, errorFile) {}
};

TEST(MotorToolPlay, SendsTheMotionOnItsTimelineAndEndsOnItsLastKey) {
    StandInWindow figure;
    const std::string text = "rate 20\n0 2 100\n300 2 160 11 0\n450 12 30\n";
    const std::string file = WriteMotion("play.motion", text);
    struct Case {
        const char* name;
        std::string options;
        TPlayback playback;
    };
    const TMotion motion = ParseMotion(text);
    const Case cases[] = {
        {"as written", "", PlaybackOf(motion)},
        {"three times, twice as fast", "--loop 3 --speed 2", {20, 3, {2000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto steps = MotionSteps(motion, c.playback);
        std::size_t commands = 0;
        for (const TMotionStep& step : steps) commands += step.Settings.size();
        const auto start = TClock::now();
        const ToolResult result = RunTool("--play " + file + " " + c.options);
        const auto took = TClock::now() - start;
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_GE(took, steps.back().At) << "played in real time";
        const std::vector<Received> got = figure.Receive(commands);
        // A step taken late is merged into the next: never more commands than the schedule's.
        EXPECT_LE(got.size(), commands);
        EXPECT_GE(got.size(), 3u);
        EXPECT_EQ(LastSettings(got), (std::map<long, long>{{2, 160}, {11, 0}, {12, 30}}));
        EXPECT_EQ(got.front().param1, 2);
        EXPECT_EQ(got.front().param2, 100);
    }
}

TEST(MotorToolPlay, AFaultyFileOrOptionSendsNothing) {
    StandInWindow figure;
    const std::string bad = WriteMotion("bad.motion", "0 2 100\n500 26 3\n");
    const std::string good = WriteMotion("good.motion", "0 2 100\n");
    struct Case {
        const char* name;
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"a fault in the file", "--play " + bad, bad + ": line 2, column 5: motor 26 is outside 0..25"},
        {"no such file", "--play /nonexistent/x.motion", "/nonexistent/x.motion: Cannot open file"},
        {"a bad loop", "--play " + good + " --loop 0", "--loop wants a number of passes"},
        {"a bad speed", "--play " + good + " --speed fast", "--speed wants a factor"},
        {"a loop without play", "--loop 2 2 100", "--loop, --speed and --on-stop go with --play"},
        {"pairs beside play", "--play " + good + " 2 100", "--play takes no pairs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_TRUE(figure.Receive(0).empty());
}

TEST(MotorToolPlay, CtrlCStopsAnEndlessMotionCleanly) {
    StandInWindow figure;
    const std::string file = WriteMotion("endless.motion", "loop forever\n0 2 100\n200 2 200\n400 2 100\n");
    ToolProcess tool({"--play", file}, ::testing::TempDir() + "endless.err");
    ASSERT_TRUE(tool.Started());
    ASSERT_GE(figure.Receive(12).size(), 12u) << "it plays";
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 130);
    EXPECT_NE(tool.Errors().find("stopped after "), std::string::npos) << tool.Errors();
}

TEST(MotorToolPlay, CtrlCLeavesTheStartUpPoseWhenAsked) {
    StandInWindow figure;
    const std::string file = WriteMotion("stop.motion", "loop forever\n0 2 100 11 0\n200 2 200\n400 2 100\n");
    ToolProcess tool({"--play", file, "--on-stop", "start-up"}, ::testing::TempDir() + "stop.err");
    ASSERT_TRUE(tool.Started());
    ASSERT_GE(figure.Receive(6).size(), 6u) << "it plays";
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 130);
    // After what the motion sent, every motor with a channel to its start-up setting.
    std::map<long, long> expected;
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (HasChannel(MotorMap[std::size_t(motor)])) expected[motor] = MotorMap[std::size_t(motor)].StartUpSetting;
    const std::vector<Received> received = figure.Receive(expected.size());
    ASSERT_GE(received.size(), expected.size());
    EXPECT_EQ(LastSettings({received.end() - std::ptrdiff_t(expected.size()), received.end()}), expected);
    EXPECT_EQ(LastSettings(received)[11], 127) << "the head turned back";
}

// A day between two keys one setting apart, a thousand times slower: finding the next step
// spun a core over the grid's points, and Ctrl-C, read only between steps, went unheard.
TEST(MotorToolPlay, CtrlCStopsALongGapAtOnce) {
    StandInWindow figure;
    const std::string file = WriteMotion("gap.motion", "rate 1000\n0 0 0\n86400000 0 1\n");
    ToolProcess tool({"--play", file, "--speed", "0.001"}, ::testing::TempDir() + "gap.err");
    ASSERT_TRUE(tool.Started());
    ASSERT_EQ(figure.Receive(1).size(), 1u) << "the first key is sent";
    const auto interrupted = TClock::now();
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 130);
    EXPECT_LT(TClock::now() - interrupted, 1s);
}

// The last key of a pass and the first of the next share a time: taken together, they are on
// time, and "fell behind" was reported on an idle machine.
TEST(MotorToolPlay, PassesThatMeetAreNotReportedLate) {
    StandInWindow figure;
    const std::string file = WriteMotion("meet.motion", "rate 10\n0 1 0\n200 1 20\n");
    const ToolResult result = RunTool("--play " + file + " --loop 3");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err.find("fell behind"), std::string::npos) << result.err;
    EXPECT_GE(figure.Receive(7).size(), 7u);
}

TEST(MotorToolRecord, WritesWhatTheWindowReceivedUntilCtrlC) {
    StandInWindow figure;
    figure.Publish({127}, 1);
    const std::string file = ::testing::TempDir() + "recorded.motion";
    std::filesystem::remove(file);
    ToolProcess tool({"--record", file}, ::testing::TempDir() + "record.err");
    ASSERT_TRUE(tool.Started());
    ASSERT_TRUE(tool.WaitForErrors("Ctrl-C ends")) << tool.Errors();
    // Three poses a while apart, as another program would send them (the pauses are the
    // program's timing, which the recording keeps); a setting beyond 255.
    const long unset = kzmv507::MotorSettingNotSet;
    const auto start = TClock::now();
    figure.Publish({127, 0, 191}, 3);
    std::this_thread::sleep_until(start + 150ms);
    figure.Publish({200, 0, 191}, 4);
    std::this_thread::sleep_until(start + 300ms);
    figure.Publish({150, 0, 300, unset, unset, unset, unset, unset, unset, unset, unset, unset, 40}, 6);
    const auto took = TClock::now() - start;
    tool.Signal(SIGINT);
    EXPECT_EQ(tool.Wait(), 0) << tool.Errors();
    EXPECT_NE(tool.Errors().find("settings outside 0..255 were kept at 0 or 255"), std::string::npos) << tool.Errors();

    const TMotion motion = ReadMotionFile(file);
    ASSERT_GE(motion.Keys.size(), 3u) << ReadFile(file);
    EXPECT_LE(motion.PassLengthMs(), std::chrono::duration_cast<std::chrono::milliseconds>(took).count() + 20);
    // It starts at 0 with the whole pose the window was in: motor 0 as published, every other
    // motor with a channel at its start-up setting. It ends with the last pose published.
    TMotionPose first, expected;
    first.fill(NotReached);
    for (int motor = 0; motor < MotionMotors; ++motor)
        if (HasChannel(MotorMap[std::size_t(motor)]))
            first[std::size_t(motor)] = MotorMap[std::size_t(motor)].StartUpSetting;
    first[0] = 127;
    expected = first;
    expected[0] = 150;
    expected[1] = 0;
    expected[2] = 255;
    expected[12] = 40;
    EXPECT_EQ(motion.Keys.front().TimeMs, 0);
    EXPECT_EQ(PoseAt(motion, std::chrono::milliseconds(0)), first) << ReadFile(file);
    EXPECT_EQ(PoseAt(motion, std::chrono::milliseconds(motion.PassLengthMs())), expected) << ReadFile(file);
    EXPECT_EQ(motion.Keys[1].Settings, (std::vector<TMotorSetting>{{1, 0}, {2, 191}})) << ReadFile(file);
}

TEST(MotorToolRecord, NothingChangedWritesNoFile) {
    StandInWindow figure;
    figure.Publish({127}, 1);
    const std::string file = ::testing::TempDir() + "nothing.motion";
    std::filesystem::remove(file);
    ToolProcess tool({"--record", file}, ::testing::TempDir() + "nothing.err");
    ASSERT_TRUE(tool.WaitForErrors("Ctrl-C ends")) << tool.Errors();
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(), 0);
    EXPECT_NE(tool.Errors().find("no setting changed: " + file + " not written"), std::string::npos) << tool.Errors();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(MotorToolRecord, AWindowWithoutStateOrAnUnwritableFileIsRefused) {
    StandInWindow figure;
    ToolResult result = RunTool("--record " + ::testing::TempDir() + "x.motion");
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_NE(result.err.find("publishes no motor state: there is nothing to record"), std::string::npos) << result.err;
    figure.Publish({}, 0);
    result = RunTool("--record /nonexistent/x.motion");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("cannot write /nonexistent/x.motion: No such file or directory"), std::string::npos)
        << result.err;
}

}  // namespace
}  // namespace kzmv
