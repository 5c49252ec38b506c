// Recording from looks at a window's received settings: a first key with the whole pose the
// window was in, keys at changes, holds kept where the figure stood still, and a recording that
// plays back from the pose it started in to the pose it saw last.
#include <gtest/gtest.h>

#include <vector>

#include "motion_files/motion_recorder.h"
#include "motion_files/motion_schedule.h"
#include "protocol/motor_map.h"

namespace kzmv {

void PrintTo(const TMotionKey& key, std::ostream* out) {
    *out << key.TimeMs << " " << FormatMotorCommandLine(key.Settings);
}

namespace {

using namespace std::chrono_literals;
using TClock = TMotionRecorder::TClock;

const TClock::time_point T0 = TClock::time_point() + 50s;

TObservedPose Pose(std::initializer_list<std::pair<int, std::int32_t>> settings) {
    TObservedPose pose;
    for (const auto& [motor, setting] : settings) pose[std::size_t(motor)] = setting;
    return pose;
}

// The first key of a recording: every motor with a channel, at the start-up setting unless the
// window had received another.
TMotionKey StartKey(std::initializer_list<std::pair<int, std::int32_t>> received) {
    TMotionKey key;
    for (int motor = 0; motor < MotionMotors; ++motor) {
        if (!HasChannel(MotorMap[std::size_t(motor)])) continue;
        std::int32_t setting = MotorMap[std::size_t(motor)].StartUpSetting;
        for (const auto& [m, s] : received)
            if (m == motor) setting = s;
        key.Settings.push_back({motor, setting});
    }
    return key;
}

TEST(MotionRecorder, KeysAtChangesAndHoldsWhereTheFigureStoodStill) {
    TMotionRecorder recorder(T0 - 1s, Pose({{2, 127}, {3, 0}}));
    recorder.Observe(T0, Pose({{2, 127}, {3, 0}}));
    EXPECT_TRUE(recorder.Empty());
    recorder.Observe(T0 + 100ms, Pose({{2, 200}, {3, 0}}));
    recorder.Observe(T0 + 130ms, Pose({{2, 150}, {3, 10}, {7, 99}}));
    recorder.Observe(T0 + 160ms, Pose({{2, 150}, {3, 10}, {7, 99}}));
    recorder.Observe(T0 + 500ms, Pose({{2, 150}, {3, 10}, {7, 99}}));
    recorder.Observe(T0 + 530ms, Pose({{2, 100}, {3, 10}, {7, 99}}));
    recorder.Observe(T0 + 560ms, Pose({{2, 90}, {3, 10}, {7, 99}}));
    const std::vector<TMotionKey> expected = {
        StartKey({{2, 127}, {3, 0}}),  // at the last look that showed the pose the recording began in
        {100, {{2, 200}}, 0},
        {130, {{2, 150}, {3, 10}, {7, 99}}, 0},
        {500, {}, 0},  // the last look before the change that still showed the old pose
        {530, {{2, 100}}, 0},
        {560, {{2, 90}}, 0},
    };
    EXPECT_EQ(recorder.Motion().Keys, expected);
    EXPECT_EQ(recorder.Motion().StepRate, DefaultStepRate);
    EXPECT_EQ(recorder.Motion().Passes, 1);
    EXPECT_EQ(recorder.ClampedSettings(), 0);
}

TEST(MotionRecorder, OddLooks) {
    {
        SCOPED_TRACE("settings outside 0..255 are kept at the nearest end");
        TMotionRecorder recorder(T0, Pose({{5, 400}}));
        recorder.Observe(T0 + 10ms, Pose({{1, 300}, {2, -5}, {3, 40}, {5, 400}}));
        EXPECT_EQ(recorder.Motion().Keys,
                  (std::vector<TMotionKey>{StartKey({{5, 255}}), {10, {{1, 255}, {2, 0}, {3, 40}}, 0}}));
        EXPECT_EQ(recorder.ClampedSettings(), 3);
    }
    {
        SCOPED_TRACE("a window that starts again knows no settings: nothing to record until it does");
        TMotionRecorder recorder(T0, Pose({{5, 10}}));
        recorder.Observe(T0, Pose({{5, 20}}));
        recorder.Observe(T0 + 10ms, Pose({}));
        recorder.Observe(T0 + 20ms, Pose({{5, 20}}));
        EXPECT_EQ(recorder.Motion().Keys,
                  (std::vector<TMotionKey>{StartKey({{5, 10}}), {1, {{5, 20}}, 0}, {10, {}, 0}, {20, {{5, 20}}, 0}}));
    }
    {
        SCOPED_TRACE("looks within one millisecond follow each other");
        TMotionRecorder recorder(T0, Pose({}));
        recorder.Observe(T0, Pose({{1, 1}}));
        recorder.Observe(T0 + 100us, Pose({{1, 2}}));
        recorder.Observe(T0 + 200us, Pose({{1, 3}}));
        EXPECT_EQ(recorder.Motion().Keys,
                  (std::vector<TMotionKey>{StartKey({}), {1, {{1, 1}}, 0}, {2, {{1, 2}}, 0}, {3, {{1, 3}}, 0}}));
    }
}

TEST(MotionRecorder, ARecordingPlayedFromAnotherPoseStartsWhereTheRecordingStarted) {
    // The window had received motors 0 and 11 when the recording began; then motor 0 moved.
    TMotionRecorder recorder(T0, Pose({{0, 200}, {11, 40}}));
    recorder.Observe(T0 + 300ms, Pose({{0, 200}, {11, 40}}));
    recorder.Observe(T0 + 330ms, Pose({{0, 150}, {11, 40}}));
    const TMotion motion = ParseMotion(FormatMotion(recorder.Motion()));
    const std::vector<TMotionStep> steps = MotionSteps(motion, PlaybackOf(motion));
    ASSERT_EQ(steps.size(), 3u);  // the start, a step between, the change
    // The first step sets every motor with a channel: played after any other pose, the figure
    // stands where it stood when the recording began.
    EXPECT_EQ(steps[0].At, 0us);
    EXPECT_EQ(steps[0].Settings, StartKey({{0, 200}, {11, 40}}).Settings);
    EXPECT_EQ(steps.back().At, 30ms);
    EXPECT_EQ(steps.back().Settings, (std::vector<TMotorSetting>{{0, 150}}));
}

TEST(MotionRecorder, ARecordingWrittenAndReadBackEndsInThePoseSeenLast) {
    TMotionRecorder recorder(T0, Pose({{0, 127}, {1, 127}}));
    TObservedPose pose = Pose({{0, 127}, {1, 127}});
    for (int look = 1; look <= 60; ++look) {
        pose[std::size_t(look % 5)] = (look * 37) % 256;
        if (look % 7 != 0) recorder.Observe(T0 + look * 33ms, pose);
    }
    const TMotion motion = ParseMotion(FormatMotion(recorder.Motion(), {"recorded"}));
    const TMotionPose end = PoseAt(motion, std::chrono::milliseconds(motion.PassLengthMs()));
    std::vector<TMotionStep> steps = MotionSteps(motion, PlaybackOf(motion));
    TMotionPose played;
    played.fill(NotReached);
    for (const TMotionStep& step : steps)
        for (const TMotorSetting& s : step.Settings) played[std::size_t(s.Motor)] = s.Setting;
    for (int motor = 0; motor < 5; ++motor) {
        SCOPED_TRACE(motor);
        EXPECT_EQ(end[std::size_t(motor)], pose[std::size_t(motor)]);
        EXPECT_EQ(played[std::size_t(motor)], pose[std::size_t(motor)]);
    }
}

}  // namespace
}  // namespace kzmv
