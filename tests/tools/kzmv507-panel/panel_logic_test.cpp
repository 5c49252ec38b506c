// The panel's plain parts: pose files, the pose as a command line, and the pacing of a dragged
// slider's commands.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "motion_files/motor_command_text.h"
#include "tools/kzmv507-panel/pose_file.h"
#include "tools/kzmv507-panel/send_throttle.h"

namespace kzmv {
namespace {

using namespace std::chrono_literals;

// Four motors are set and every other motor stays unset.
TPose SomePose() {
    TPose pose;
    pose[0] = 0;
    pose[2] = 191;
    pose[16] = 255;
    pose[25] = 127;
    return pose;
}

TEST(PoseFile, WrittenPosesReadBackAndEveryLineIsACommand) {
    const std::string text = FormatPose(SomePose());
    // FormatPose's text must parse back into the same pose.
    EXPECT_EQ(ParsePose(text), SomePose());
    // Each line is what kzmv507-motor - reads: a pair with a comment naming the motor, or a comment.
    int pairs = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = std::string_view(text).substr(start, end - start);
        std::vector<TMotorSetting> settings;
        // Each line parses as a motor command line with at most one pair. The total of four
        // matches the four set motors, so an unset motor can appear only as a comment.
        EXPECT_NO_THROW(settings = ParseMotorCommandLine(line)) << line;
        EXPECT_LE(settings.size(), 1u) << line;
        pairs += int(settings.size());
        start = end + 1;
    }
    EXPECT_EQ(pairs, 4);
    EXPECT_NE(text.find("2 191   # right arm: twist along its length\n"), std::string::npos) << text;
}

TEST(PoseFile, ReadsCommentsBlankLinesHexAndTheToolsStateOutput) {
    const TPose pose = ParsePose(
        "# a pose\n\n  0 0x7f   # forearm\r\n# 1 not set    right upper arm\n2 200\n2 201\n3 100 5 120 3 101\n");
    ASSERT_TRUE(pose[0]);
    EXPECT_EQ(*pose[0], 127);
    EXPECT_FALSE(pose[1]);
    EXPECT_EQ(*pose[2], 201) << "a later line wins";
    EXPECT_EQ(pose[3], 101) << "several pairs a line, the later pair winning";
    EXPECT_EQ(pose[5], 120);
}

// Token errors give a line and a column pointing at the token. Range errors give the line only. In
// "5 1 2" the pair 5 1 parses, and the 2 at column 5 lacks a setting. Motor 4 and motor 26 fail
// alike, both as having no channel.
TEST(PoseFile, RejectsWhatIsNoPoseNamingTheLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"one number", "0 127\n5\n", "line 2, column 1: motor 5 has no setting after it"},
        {"three numbers", "5 1 2\n", "line 1, column 5: motor 2 has no setting after it"},
        {"a word", "five 10\n", "line 1, column 1: expected a motor number, got 'five'"},
        {"motor without channel", "4 127\n", "line 1: motor 4 has no channel"},
        {"motor outside 0..25", "\n26 127\n", "line 2: motor 26 has no channel"},
        {"negative motor", "-1 127\n", "line 1: motor -1 has no channel"},
        {"setting above 255", "3 256\n", "line 1: setting 256 is outside 0..255"},
        {"negative setting", "3 -1\n", "line 1: setting -1 is outside 0..255"},
        {"beyond 32 bits", "3 0x100000000\n", "line 1, column 3: expected a setting, got '0x100000000'"},
        {"a fault after good pairs", "3 1 5 x\n", "line 1, column 7: expected a setting, got 'x'"},
    };
    // Every case must throw EConvertError with exactly this message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ParsePose(c.text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(PoseFile, CommandLineSendsThePoseInMotorOrder) {
    // Set motors are listed in ascending order; an empty pose gives the bare program name.
    EXPECT_EQ(PoseCommandLine(SomePose()), "kzmv507-motor 0 0 2 191 16 255 25 127");
    EXPECT_EQ(PoseCommandLine(TPose{}), "kzmv507-motor");
}

TEST(SendThrottle, SendsAtOnceThenTheNewestWaitingValueAfterTheInterval) {
    using TClock = TSendThrottle::TClock;
    const TClock::time_point t0{};
    TSendThrottle throttle(33ms);
    // The first offer goes at once and starts the 33 ms interval. Offers at 5 and 20 ms wait, and
    // each newer value replaces the one waiting.
    EXPECT_EQ(throttle.Offer(10, t0), 10);
    EXPECT_EQ(throttle.Offer(11, t0 + 5ms), std::nullopt);
    EXPECT_EQ(throttle.Offer(12, t0 + 20ms), std::nullopt);
    EXPECT_EQ(throttle.Due(t0 + 32ms), std::nullopt) << "interval not over";
    // The interval runs from the last send at t0, so it ends at 33 ms and the waiting 12 goes
    // then.
    EXPECT_EQ(throttle.Due(t0 + 33ms), 12) << "the newest waiting value";
    EXPECT_EQ(throttle.Due(t0 + 80ms), std::nullopt) << "nothing waits";
    // 80 − 0 ms is past the interval, so 13 goes at once and starts a new interval.
    EXPECT_EQ(throttle.Offer(13, t0 + 80ms), 13) << "the interval is over: at once";
    EXPECT_EQ(throttle.Offer(14, t0 + 81ms), std::nullopt);
    EXPECT_TRUE(throttle.Waiting());
    // Finish sends the waiting value whatever the interval. With nothing waiting, as at 83 ms, it
    // sends nothing.
    EXPECT_EQ(throttle.Finish(t0 + 82ms), 14) << "the drag's last value goes at once";
    EXPECT_FALSE(throttle.Waiting());
    EXPECT_EQ(throttle.Finish(t0 + 83ms), std::nullopt);
}

TEST(SendThrottle, AFastDragSendsAboutOneValuePerIntervalAndEndsOnItsLastValue) {
    using TClock = TSendThrottle::TClock;
    TSendThrottle throttle(33ms);
    std::vector<std::int32_t> sent;
    TClock::time_point now{};
    // A second of dragging, a value every 2 ms, the timer looking every 10 ms.
    for (int i = 0; i < 500; ++i, now += 2ms) {
        if (auto v = throttle.Offer(i, now)) sent.push_back(*v);
        if (i % 5 == 0)
            if (auto v = throttle.Due(now)) sent.push_back(*v);
    }
    if (auto v = throttle.Finish(now)) sent.push_back(*v);
    EXPECT_GE(sent.size(), 25u);
    EXPECT_LE(sent.size(), 32u);
    EXPECT_EQ(sent.back(), 499);
}

}  // namespace
}  // namespace kzmv
