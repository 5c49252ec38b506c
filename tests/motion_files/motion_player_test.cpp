// Keeping time: steps handed out when due, overdue steps merged and the timeline kept, an
// endless loop played on. The clock is the test's: times are given, never waited for.
#include <gtest/gtest.h>

#include <vector>

#include "motion_files/motion_player.h"

namespace kzmv {

void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

using namespace std::chrono_literals;
using TClock = TMotionPlayer::TClock;

const TClock::time_point Start = TClock::time_point() + 1000s;

// rate 10: a step every 100 ms; motor 1 climbs by 10 a step, motor 2 jumps at 200 ms.
const char* const Ramp = "rate 10\n0 1 0 2 0\n100 1 10\n200 1 20 2 50\n500 1 50\n";

TEST(MotionPlayer, HandsOutEachStepWhenDue) {
    TMotionPlayer player(ParseMotion(Ramp), PlaybackOf(ParseMotion(Ramp)), Start);
    ASSERT_EQ(player.NextDue(), Start);
    EXPECT_EQ(player.TakeDue(Start - 1ms), std::vector<TMotorSetting>{});
    EXPECT_EQ(player.TakeDue(Start), (std::vector<TMotorSetting>{{1, 0}, {2, 0}}));
    EXPECT_EQ(player.NextDue(), Start + 100ms);
    EXPECT_EQ(player.TakeDue(Start + 99ms), std::vector<TMotorSetting>{});
    EXPECT_EQ(player.TakeDue(Start + 100ms), (std::vector<TMotorSetting>{{1, 10}}));
    EXPECT_EQ(player.TakeDue(Start + 200ms), (std::vector<TMotorSetting>{{1, 20}, {2, 50}}));
    EXPECT_EQ(player.StepsTaken(), 3);
    EXPECT_EQ(player.StepsMerged(), 0);
    for (int step = 3; step <= 5; ++step) {
        ASSERT_EQ(player.NextDue(), Start + step * 100ms);
        EXPECT_EQ(player.TakeDue(Start + step * 100ms), (std::vector<TMotorSetting>{{1, 10 * step}}));
    }
    EXPECT_EQ(player.NextDue(), std::nullopt);
    EXPECT_EQ(player.TakeDue(Start + 10s), std::vector<TMotorSetting>{});
}

TEST(MotionPlayer, LateStepsAreCaughtUpNotCarriedForward) {
    TMotionPlayer player(ParseMotion(Ramp), PlaybackOf(ParseMotion(Ramp)), Start);
    player.TakeDue(Start);
    // 250 ms late for the step at 100 ms: the steps at 100, 200 and 300 ms come as one, with
    // the newest settings.
    EXPECT_EQ(player.TakeDue(Start + 350ms), (std::vector<TMotorSetting>{{1, 30}, {2, 50}}));
    EXPECT_EQ(player.StepsTaken(), 4);
    EXPECT_EQ(player.StepsMerged(), 2);
    // The next step stays where the start put it.
    EXPECT_EQ(player.NextDue(), Start + 400ms);
}

TEST(MotionPlayer, AMotorThatMovedAndCameBackWhileLateSendsNothing) {
    const TMotion motion = ParseMotion("rate 10\n0 3 100\n100 3 120\n200 3 100\n300 4 1\n");
    TMotionPlayer player(motion, PlaybackOf(motion), Start);
    EXPECT_EQ(player.TakeDue(Start), (std::vector<TMotorSetting>{{3, 100}}));
    EXPECT_EQ(player.TakeDue(Start + 250ms), std::vector<TMotorSetting>{});
    EXPECT_EQ(player.TakeDue(Start + 300ms), (std::vector<TMotorSetting>{{4, 1}}));
}

TEST(MotionPlayer, EndlessLoopKeepsItsTimeline) {
    // Ends where it starts, so that the passes join without a jump.
    const TMotion motion = ParseMotion("rate 10\nloop forever\n0 1 0\n100 1 10\n200 1 0\n");
    TMotionPlayer player(motion, PlaybackOf(motion), Start);
    EXPECT_EQ(player.TakeDue(Start), (std::vector<TMotorSetting>{{1, 0}}));
    for (int pass = 0; pass < 500; ++pass) {
        SCOPED_TRACE(pass);
        const TClock::time_point passStart = Start + pass * 200ms;
        ASSERT_EQ(player.NextDue(), passStart + 100ms);
        ASSERT_EQ(player.TakeDue(passStart + 101ms), (std::vector<TMotorSetting>{{1, 10}}));
        ASSERT_EQ(player.NextDue(), passStart + 200ms);
        ASSERT_EQ(player.TakeDue(passStart + 200ms), (std::vector<TMotorSetting>{{1, 0}}));
    }
}

// A pass's last key and the next pass's first fall on one time: taken together on time, they
// are not late (a looped motion whose ends differ was reported as falling behind).
TEST(MotionPlayer, PassesMeetingAtOneTimeAreNotLate) {
    // Steps at 0, 100 and 200 ms a pass; 200 ms of one pass is 0 ms of the next, and the newer
    // setting of the two goes out.
    const TMotion motion = ParseMotion("rate 10\nloop 3\n0 1 0\n200 1 20\n");
    TMotionPlayer player(motion, PlaybackOf(motion), Start);
    const std::int32_t expected[] = {0, 10, 0, 10, 0, 10, 20};
    for (int step = 0; step < 7; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(player.TakeDue(Start + step * 100ms), (std::vector<TMotorSetting>{{1, expected[step]}}));
    }
    EXPECT_EQ(player.StepsTaken(), 9);
    EXPECT_EQ(player.StepsMerged(), 0);
    EXPECT_EQ(player.NextDue(), std::nullopt);
}

}  // namespace
}  // namespace kzmv
