// From keys to timed steps: worked examples, the pose at chosen times, speed factors, and the
// schedule against a plain reference over many random motions.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "motion_files/motion_schedule.h"

namespace kzmv {

// Lets gtest print a failing setting as {motor, setting} rather than as raw bytes.
void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }
// Prints a step's time in whole microseconds, then its settings in motor command-line form.
void PrintTo(const TMotionStep& step, std::ostream* out) {
    *out << step.At.count() << " us: " << FormatMotorCommandLine(step.Settings);
}

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Expected steps are written in whole milliseconds but compared in microseconds, so Step(20, ...)
// stands for 20000 us.
TMotionStep Step(long long atMs, std::vector<TMotorSetting> settings) {
    return {microseconds(atMs * 1000), std::move(settings)};
}

// The speed is a factor in thousandths, so the default 1000 plays at the motion's own pace and
// 2000 plays twice as fast.
TPlayback Playback(int rate, int passes = 1, std::int32_t speedThousandths = 1000) {
    return {rate, passes, TSpeed{speedThousandths}};
}

TEST(MotionSchedule, WorkedExamples) {
    struct Case {
        const char* name;
        std::string text;
        TPlayback playback;
        std::vector<TMotionStep> steps;
    };
    // The texts carry no rate line, so each case's playback sets the grid. At rate 50 the grid is
    // 20 ms: in the first case motor 1 climbs 10 in 100 ms, so it stands at 2 after 20 ms. In the
    // unchanged-settings case it stands at 0.4 at 40 ms, which rounds to 0 and is not sent, and at
    // 0.6 at 60 ms, which rounds to 1. Twice as fast, each 20 ms grid step covers 40 ms of motion,
    // and the key at 100 ms lands at 50 ms.
    const Case cases[] = {
        {"a step every 20 ms at rate 50",
         "0 1 0\n100 1 10",
         Playback(50),
         {Step(0, {{1, 0}}), Step(20, {{1, 2}}), Step(40, {{1, 4}}), Step(60, {{1, 6}}), Step(80, {{1, 8}}),
          Step(100, {{1, 10}})}},
        {"unchanged settings are not sent", "0 1 0\n100 1 1", Playback(50), {Step(0, {{1, 0}}), Step(60, {{1, 1}})}},
        {"halfway rounds away from the key before, upwards",
         "0 1 0\n40 1 1",
         Playback(50),
         {Step(0, {{1, 0}}), Step(20, {{1, 1}})}},
        {"halfway rounds away from the key before, downwards",
         "0 1 1\n40 1 0",
         Playback(50),
         {Step(0, {{1, 1}}), Step(20, {{1, 0}})}},
        {"a key between grid steps is reached exactly",
         "0 1 0\n30 1 30\n60 1 0",
         Playback(50),
         {Step(0, {{1, 0}}), Step(20, {{1, 20}}), Step(30, {{1, 30}}), Step(40, {{1, 20}}), Step(60, {{1, 0}})}},
        {"motors not named keep their setting",
         "0 1 100\n100 2 50\n200 1 0",
         Playback(20),
         {Step(0, {{1, 100}}), Step(100, {{2, 50}}), Step(150, {{1, 50}}), Step(200, {{1, 0}})}},
        {"nothing before the first key",
         "500 3 10\n600 3 20",
         Playback(10),
         {Step(500, {{3, 10}}), Step(600, {{3, 20}})}},
        {"settings of one step in motor order",
         "0 9 1 2 2 25 3\n20 25 4 2 0",
         Playback(50),
         {Step(0, {{2, 2}, {9, 1}, {25, 3}}), Step(20, {{2, 0}, {25, 4}})}},
        {"passes follow each other",
         "0 1 0\n100 1 10",
         Playback(10, 2),
         {Step(0, {{1, 0}}), Step(100, {{1, 10}}), Step(100, {{1, 0}}), Step(200, {{1, 10}})}},
        {"each pass waits for its first key",
         "200 1 0\n300 1 10",
         Playback(10, 2),
         {Step(200, {{1, 0}}), Step(300, {{1, 10}}), Step(500, {{1, 0}}), Step(600, {{1, 10}})}},
        {"twice as fast: the grid stays 20 ms apart",
         "0 1 0\n100 1 10",
         Playback(50, 1, 2000),
         {Step(0, {{1, 0}}), Step(20, {{1, 4}}), Step(40, {{1, 8}}), Step(50, {{1, 10}})}},
        {"half as fast",
         "0 1 0\n40 1 4",
         Playback(50, 1, 500),
         {Step(0, {{1, 0}}), Step(20, {{1, 1}}), Step(40, {{1, 2}}), Step(60, {{1, 3}}), Step(80, {{1, 4}})}},
        {"a rate that does not divide a second",
         "0 1 0\n1000 1 3",
         Playback(3),
         {Step(0, {{1, 0}}), {microseconds(333333), {{1, 1}}}, {microseconds(666666), {{1, 2}}}, Step(1000, {{1, 3}})}},
        {"a pass of no length plays once", "0 1 5", Playback(50, 5), {Step(0, {{1, 5}})}},
        {"a still motion looped forever ends after its first pass",
         "0 1 5\n100 1 5",
         Playback(50, PlayForever),
         {Step(0, {{1, 5}})}},
        {"keys without settings hold the pose",
         "0 1 0\n100\n200 1 10",
         Playback(10),
         {Step(0, {{1, 0}}), Step(200, {{1, 10}})}},
        {"keys without any setting send nothing", "0\n100", Playback(10, PlayForever), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMotionSchedule schedule(ParseMotion(c.text), c.playback);
        std::vector<TMotionStep> steps;
        while (auto step = schedule.Next()) {
            steps.push_back(*step);
            // Stops a schedule that never ends from holding the test; 100 is far above the longest
            // expected list.
            if (steps.size() > 100) break;
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(MotionSchedule, EndlessLoopRepeatsItsPasses) {
    TMotionSchedule schedule(ParseMotion("loop forever\n0 1 0\n100 1 10\n"), Playback(10, PlayForever));
    for (int pass = 0; pass < 1000; ++pass) {
        SCOPED_TRACE(pass);
        // A pass is 100 ms long, so its end and the next pass's start fall on one time. They come
        // as two steps, 10 and then 0, not merged into one.
        ASSERT_EQ(schedule.Next(), Step(pass * 100, {{1, 0}}));
        ASSERT_EQ(schedule.Next(), Step(pass * 100 + 100, {{1, 10}}));
    }
}

// Rate and loop count come from the motion's own header lines; the speed is left at a factor of
// one.
TEST(MotionSchedule, PlaybackComesFromTheMotion) {
    const TMotion motion = ParseMotion("rate 25\nloop 4\n0 1 1\n");
    const TPlayback playback = PlaybackOf(motion);
    EXPECT_EQ(playback.StepRate, 25);
    EXPECT_EQ(playback.Passes, 4);
    EXPECT_EQ(playback.Speed, TSpeed{1000});
}

TEST(MotionPose, SettingsAtChosenTimes) {
    const TMotion motion = ParseMotion("100 1 0 2 100\n1100 1 100\n1200 3 7\n");
    struct Case {
        const char* name;
        microseconds time;
        std::int32_t motor1, motor2, motor3;
    };
    // Motor 1 goes from 0 to 100 over the 1000 ms after 100 ms, one setting per 10 ms. At 105 ms
    // it has gone exactly half a setting and rounds up to 1, while at 104.999 ms it is still 0.
    // Motor 3 is first named at 1200 ms, so it has no setting before then.
    const Case cases[] = {
        {"before the start", microseconds(-1), NotReached, NotReached, NotReached},
        {"before the first key", milliseconds(99), NotReached, NotReached, NotReached},
        {"at the first key", milliseconds(100), 0, 100, NotReached},
        {"a quarter of the way", milliseconds(350), 25, 100, NotReached},
        {"just under a half step", microseconds(104999), 0, 100, NotReached},
        {"a half step rounds up", microseconds(105000), 1, 100, NotReached},
        {"just before the second key", microseconds(1099999), 100, 100, NotReached},
        {"motor 3 appears only at its key", microseconds(1199999), 100, 100, NotReached},
        {"at the last key", milliseconds(1200), 100, 100, 7},
        {"after the last key", milliseconds(5000), 100, 100, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMotionPose pose = PoseAt(motion, c.time);
        EXPECT_EQ(pose[1], c.motor1);
        EXPECT_EQ(pose[2], c.motor2);
        EXPECT_EQ(pose[3], c.motor3);
        // Motor 0 is never named, so it stays NotReached at every time.
        EXPECT_EQ(pose[0], NotReached);
    }
}

// A motor moved by 160 in a second, from 0 up and from 160 down: where each ease has it after a
// quarter, a half and three quarters of the time (e(f) of README: f, f^2, 1 - (1 - f)^2,
// 3f^2 - 2f^3), and exactly at the keys.
TEST(MotionPose, EasesAtTheirQuarterHalfAndThreeQuarterPoints) {
    struct Case {
        const char* ease;
        std::int32_t at250, at500, at750;
    };
    const Case cases[] = {
        {"linear", 40, 80, 120},
        {"in", 10, 40, 90},
        {"out", 70, 120, 150},
        {"in-out", 25, 80, 135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ease);
        const std::string ease = std::string("ease ") + c.ease + "\n";
        const TMotion up = ParseMotion("500 1 0\n" + ease + "1500 1 160\n");
        const TMotion down = ParseMotion("500 1 160\n" + ease + "1500 1 0\n");
        // The first and last entries fall on the keys, where every ease gives exactly 0 and 160.
        const std::int32_t expected[] = {0, c.at250, c.at500, c.at750, 160};
        for (int quarter = 0; quarter <= 4; ++quarter) {
            const milliseconds time(500 + 250 * quarter);
            EXPECT_EQ(PoseAt(up, time)[1], expected[quarter]) << quarter << " quarters up";
            // Down, the same curve from its other end: in arrives slowly at the start, out at the end.
            const std::int32_t mirrored = 160 - expected[quarter];
            EXPECT_EQ(PoseAt(down, time)[1], mirrored) << quarter << " quarters down";
        }
    }
}

TEST(MotionSchedule, EasedMovesReachEveryKeyAndRoundHalvesAwayFromTheStart) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<TMotionStep> steps;
    };
    // An ease line sets the ease for the keys after it until another ease line, which is why the
    // move into the key at 200 ms is still eased in (100 - 4 = 96 at 120 ms). For in-out at the
    // halfway point, motor 1 goes 2.5 up from 0 and rounds to 3, and motor 2 goes 2.5 down from 5
    // and lands on 2.
    const Case cases[] = {
        {"in: 100 (f^2) at rate 50",
         "0 1 0\nease in\n100 1 100",
         {Step(0, {{1, 0}}), Step(20, {{1, 4}}), Step(40, {{1, 16}}), Step(60, {{1, 36}}), Step(80, {{1, 64}}),
          Step(100, {{1, 100}})}},
        {"out, and linear again after it",
         "0 1 0\nease out\n100 1 100\nease linear\n200 1 0",
         {Step(0, {{1, 0}}), Step(20, {{1, 36}}), Step(40, {{1, 64}}), Step(60, {{1, 84}}), Step(80, {{1, 96}}),
          Step(100, {{1, 100}}), Step(120, {{1, 80}}), Step(140, {{1, 60}}), Step(160, {{1, 40}}), Step(180, {{1, 20}}),
          Step(200, {{1, 0}})}},
        {"in-out: half of 5 is 2.5, up to 3 and down to 2",
         "0 1 0 2 5\nease in-out\n40 1 5 2 0",
         {Step(0, {{1, 0}, {2, 5}}), Step(20, {{1, 3}, {2, 2}}), Step(40, {{1, 5}, {2, 0}})}},
        {"in: a quarter of 10 is 0.625, up to 1",
         "0 1 0\nease in\n80 1 10",
         {Step(0, {{1, 0}}), Step(20, {{1, 1}}), Step(40, {{1, 3}}), Step(60, {{1, 6}}), Step(80, {{1, 10}})}},
        {"each key eases the move into it",
         "0 1 0\nease in\n100 1 100\n200 1 0\nease in-out\n300 1 100",
         {Step(0, {{1, 0}}), Step(20, {{1, 4}}), Step(40, {{1, 16}}), Step(60, {{1, 36}}), Step(80, {{1, 64}}),
          Step(100, {{1, 100}}), Step(120, {{1, 96}}), Step(140, {{1, 84}}), Step(160, {{1, 64}}), Step(180, {{1, 36}}),
          Step(200, {{1, 0}}), Step(220, {{1, 10}}), Step(240, {{1, 35}}), Step(260, {{1, 65}}), Step(280, {{1, 90}}),
          Step(300, {{1, 100}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MotionSteps(ParseMotion(c.text), Playback(50)), c.steps);
    }
}

TEST(Speeds, DecimalFactorsInThousandths) {
    struct Case {
        const char* text;
        bool valid;
        std::int32_t thousandths;
    };
    // A speed is accepted only as plain decimal digits with at most three after the point, from
    // 0.001 to 1000. Exponents, commas, spaces, signs and a trailing point are refused.
    const Case cases[] = {
        {"1", true, 1000},    {"2", true, 2000},    {"0.5", true, 500},      {".5", true, 500},
        {"1.25", true, 1250}, {"0.001", true, 1},   {"1000", true, 1000000}, {"1000.000", true, 1000000},
        {"0", false, 0},      {"0.0001", false, 0}, {"1000.001", false, 0},  {"10000", false, 0},
        {"-1", false, 0},     {"1.", false, 0},     {".", false, 0},         {"", false, 0},
        {"1e3", false, 0},    {"1,5", false, 0},    {" 1", false, 0},        {"0.0005", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The 777 starting value shows that a refused text leaves the speed untouched.
        TSpeed speed{777};
        EXPECT_EQ(ParseSpeed(c.text, speed), c.valid);
        EXPECT_EQ(speed.Thousandths, c.valid ? c.thousandths : 777);
    }
}

// The schedule worked out the plain way: every grid and key time of every pass, the pose found
// by scanning the keys, eased and rounded with remainders, the unchanged settings dropped.
std::vector<TMotionStep> ReferenceSteps(const TMotion& motion, const TPlayback& playback) {
    // Times are counted in units of motion milliseconds times the rate. In those units grid point
    // i falls at i*speed. At rate 50 and speed 2000, grid point 1 is at 2000 units, which is 40 ms
    // of motion.
    const std::int64_t rate = playback.StepRate, speed = playback.Speed.Thousandths;
    // The grid runs from 0 to the pass length inclusive, so a pass's last moment gets a point of
    // its own.
    const std::int64_t passUnits = std::int64_t(motion.PassLengthMs()) * rate;
    // Returns the newest setting named for the motor at or before the given key, or NotReached if
    // none is named, so motors not named in a key keep their setting.
    auto settingAtKey = [&](std::size_t key, int motor) {
        std::int32_t value = NotReached;
        for (std::size_t k = 0; k <= key; ++k)
            for (const TMotorSetting& s : motion.Keys[k].Settings)
                if (s.Motor == motor) value = s.Setting;
        return value;
    };
    // Holds the last value sent for each motor across all passes, so a pass that starts where the
    // last one ended sends nothing for that motor.
    std::vector<std::int32_t> sent(MotionMotors, NotReached);
    std::vector<TMotionStep> steps;
    for (int pass = 0; pass < playback.Passes; ++pass) {
        // The set merges grid and key times and sorts them, so a key that sits on a grid point
        // yields only one time.
        std::set<std::int64_t> times;
        for (std::int64_t i = 0; i * speed <= passUnits; ++i) times.insert(i * speed);
        for (const TMotionKey& key : motion.Keys) times.insert(std::int64_t(key.TimeMs) * rate);
        for (const std::int64_t units : times) {
            TMotionStep step;
            // The playing time is truncated to whole microseconds: at rate 3 and speed 1000, grid
            // point 1 is 1000 units and becomes 1000 * 10^6 / 3000 = 333333 us.
            step.At = microseconds((pass * passUnits + units) * 1'000'000 / (rate * speed));
            for (int motor = 0; motor < MotionMotors; ++motor) {
                // Walks back to the last key at or before this time; if there is none, the motor
                // has nothing to send yet.
                std::size_t key = motion.Keys.size();
                while (key > 0 && std::int64_t(motion.Keys[key - 1].TimeMs) * rate > units) --key;
                if (key == 0) continue;
                const std::int32_t a = settingAtKey(key - 1, motor);
                std::int32_t value = a;
                // Values are interpolated only between two keys, and only for a motor that already
                // had a setting. After the last key the value holds, and a motor first named at
                // the next key stays NotReached.
                if (a != NotReached && key < motion.Keys.size()) {
                    const std::int64_t elapsed = units - std::int64_t(motion.Keys[key - 1].TimeMs) * rate;
                    const std::int64_t span =
                        std::int64_t(motion.Keys[key].TimeMs - motion.Keys[key - 1].TimeMs) * rate;
                    // The share of the way as a fraction share / whole of the ease's polynomial.
                    const __int128 t = elapsed, d = span;
                    __int128 share = t, whole = d;
                    // Each ease is written as a ratio share/whole of whole numbers: In is t²/d²,
                    // Out is t(2d−t)/d² = 1−(1−f)², and InOut is t²(3d−2t)/d³ = 3f²−2f³.
                    switch (motion.Keys[key].Ease) {
                        case TEase::Linear: break;
                        case TEase::In: share = t * t, whole = d * d; break;
                        case TEase::Out: share = t * (2 * d - t), whole = d * d; break;
                        case TEase::InOut: share = t * t * (3 * d - 2 * t), whole = d * d * d; break;
                    }
                    const __int128 product = __int128(settingAtKey(key, motor) - a) * share;
                    // Rounding the magnitude makes halves go away from the earlier key in either
                    // direction. Going from 0 to 1 over 40 ms at rate 50, the 20 ms point has a
                    // product of 1000 and a whole of 2000. That gives 0 moved with a remainder of
                    // exactly half, which is bumped to 1.
                    const __int128 magnitude = product < 0 ? -product : product;
                    __int128 moved = magnitude / whole;
                    if (2 * (magnitude % whole) >= whole) ++moved;
                    value = a + static_cast<std::int32_t>(product < 0 ? -moved : moved);
                }
                // Drops a motor that has no setting yet or whose value is unchanged since it was
                // last sent.
                if (value == NotReached || value == sent[std::size_t(motor)]) continue;
                sent[std::size_t(motor)] = value;
                step.Settings.push_back({motor, value});
            }
            // A time at which nothing changed produces no step, so keys that name no motor send
            // nothing.
            if (!step.Settings.empty()) steps.push_back(step);
        }
    }
    return steps;
}

TEST(MotionSchedule, MatchesThePlainReferenceOverRandomMotions) {
    // The fixed seed makes each round reproducible, and a failing round prints the motion in file
    // form. Motors 0, 7, 14 and 21 each take part about two times in three.
    std::mt19937 random(20261214);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int rates[] = {1, 3, 7, 50, 60, 1000};
    const std::int32_t speeds[] = {1000, 1000, 250, 1500, 3000, 333};
    for (int round = 0; round < 250; ++round) {
        SCOPED_TRACE(round);
        TMotion motion;
        std::int32_t time = pick(0, 1) == 0 ? 0 : pick(1, 120);
        const int keys = pick(1, 6);
        for (int k = 0; k < keys; ++k) {
            // The ease is drawn from all four entries of Eases.
            TMotionKey key{time, {}, 0, Eases[std::size_t(pick(0, 3))]};
            for (int motor = 0; motor < 4; ++motor)
                if (pick(0, 2) > 0) key.Settings.push_back({motor * 7, pick(0, 255)});
            motion.Keys.push_back(key);
            time += pick(1, 400);
        }
        // The speeds run from a third of the motion's pace up to three times it, and include a
        // repeated 1000, so normal speed comes up most often.
        const TPlayback playback = Playback(rates[pick(0, 5)], pick(1, 3), speeds[pick(0, 5)]);
        ASSERT_EQ(MotionSteps(motion, playback), ReferenceSteps(motion, playback)) << FormatMotion(motion);
    }
}

// Few changes over many grid points: keys far apart that move a motor by a few settings, keys
// that hold, keys that name no motor, at fine grids. The schedule passes over the points where
// nothing changes; it must land on the same points as the plain walk over all of them.
TEST(MotionSchedule, SparseMotionsMatchThePlainReference) {
    // Settings stay within 3 of 100 and keys are 1 to 30 ms apart, so moves are a few settings
    // over very many grid points. With speed 1 at rate 1000, each motion millisecond holds 1000
    // grid points.
    std::mt19937 random(1214);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const int rates[] = {50, 333, 1000};
    const std::int32_t speeds[] = {1, 7, 100, 1000};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        TMotion motion;
        // Multiplying two draws makes a first key at 0 ms common.
        std::int32_t time = pick(0, 3) * pick(0, 50);
        const int keys = pick(1, 5);
        for (int k = 0; k < keys; ++k) {
            TMotionKey key{time, {}, 0, Eases[std::size_t(pick(0, 3))]};
            for (int motor = 0; motor < 3; ++motor)
                if (pick(0, 2) == 0) key.Settings.push_back({motor * 11, 100 + pick(-3, 3)});
            motion.Keys.push_back(key);
            time += pick(1, 30);
        }
        const TPlayback playback = Playback(rates[pick(0, 2)], pick(1, 2), speeds[pick(0, 3)]);
        ASSERT_EQ(MotionSteps(motion, playback), ReferenceSteps(motion, playback)) << FormatMotion(motion);
    }
}

// A day between two keys one setting apart, at the finest grid: the one change in between is
// found without visiting the grid's 10^14 points (this hung before).
TEST(MotionSchedule, ALongGapCostsItsChangesNotItsGrid) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<TMotionStep> steps;
    };
    // The single linear move from 0 to 1 reaches half a setting at 43200000 ms of motion and
    // rounds up there. At the slowest speed that is 43200000000 ms of playing. In the second case
    // motor 0 has no setting until its own key, so the only step comes at the end.
    const Case cases[] = {
        {"one setting in a day",
         "rate 1000\n0 0 0\n86400000 0 1",
         {
             Step(0, {{0, 0}}),
             Step(43200000000, {{0, 1}}),
         }},
        {"a key without motors before a distant one", "rate 1000\n0\n86400000 0 1", {Step(86400000000, {{0, 1}})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At a thousandth of the speed every millisecond of the motion is a second of playing.
        EXPECT_EQ(MotionSteps(ParseMotion(c.text), Playback(1000, 1, SlowestSpeed)), c.steps);
    }
}

}  // namespace
}  // namespace kzmv
