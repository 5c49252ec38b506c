/*
 * Tests the frame rate counter and the cadencer that drives a scene's clock. TFrameRateCounter
 * takes start and end time points from the caller, so its rates here are exact: frames counted,
 * divided by the time from the first start to the last end. TCadencer runs on real time. Each Step
 * sleeps SleepLength ms and runs ProcessMessages, advances the linked scene only when the scaled
 * delta is positive, and calls OnProgress unless that delta is negative. ClockFixture links a
 * scene holding one object and records every report from the object and the cadencer, plus each
 * queue run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/viewer/cadencer.h"
#include "platform/viewer/frame_rate_counter.h"

namespace kzmv {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// ---- frame rate -------------------------------------------------------------------------

TEST(FrameRateCounter, ZeroWithoutFrames) {
    TFrameRateCounter counter;
    EXPECT_EQ(counter.FramesPerSecond(), 0);
    EXPECT_EQ(counter.FrameCount(), 0);
}

TEST(FrameRateCounter, CountsFromTheFirstStartToTheLastEnd) {
    // A default time point: only the differences between time points matter.
    const TClock::time_point t0{};
    TFrameRateCounter counter;
    // Four frames of 0.05 s, 0.25 s apart: from the first start (t0) to the last end
    // (t0 + 0.80 s), 4 / 0.8 = 5 frames a second.
    for (int i = 0; i < 4; ++i) {
        counter.FrameStarted(t0 + i * 250ms);
        counter.FrameEnded(t0 + i * 250ms + 50ms);
    }
    EXPECT_EQ(counter.FrameCount(), 4);
    EXPECT_DOUBLE_EQ(counter.FramesPerSecond(), 5.0);
}

TEST(FrameRateCounter, NoRateWhileNoTimeHasPassed) {
    const TClock::time_point t0 = TClock::time_point{} + 1s;
    TFrameRateCounter counter;
    counter.FrameStarted(t0);
    // Start and end at the same instant: one frame counted, but with no elapsed time the rate
    // stays 0.
    counter.FrameEnded(t0);
    EXPECT_EQ(counter.FrameCount(), 1);
    EXPECT_EQ(counter.FramesPerSecond(), 0);
    counter.FrameStarted(t0);
    // The timing keeps its first start: 2 frames over t0 to t0 + 0.5 s gives 4 a second.
    counter.FrameEnded(t0 + 500ms);  // 2 frames in 0.5 s
    EXPECT_DOUBLE_EQ(counter.FramesPerSecond(), 4.0);
}

TEST(FrameRateCounter, RestartForgetsEverything) {
    const TClock::time_point t0 = TClock::time_point{} + 10s;
    TFrameRateCounter counter;
    counter.FrameStarted(t0);
    counter.FrameEnded(t0 + 100ms);
    // Restart clears both the count and the first start, so time before it no longer counts.
    counter.Restart();
    EXPECT_EQ(counter.FramesPerSecond(), 0);
    EXPECT_EQ(counter.FrameCount(), 0);
    // The next frame starts the timing again: 1 frame in 0.2 s.
    counter.FrameStarted(t0 + 5s);
    // The 5 s gap before this start is not counted, since timing begins at the first start after
    // Restart.
    counter.FrameEnded(t0 + 5s + 200ms);
    EXPECT_DOUBLE_EQ(counter.FramesPerSecond(), 5.0);
}

// ---- frame clock ------------------------------------------------------------------------

struct ClockFixture {
    TScene scene;
    TSceneObject& object = scene.Objects().AddChild(std::make_unique<TSceneObject>());
    TCadencer cadencer;
    std::vector<TProgressTimes> objectTimes;
    std::vector<TProgressTimes> progressTimes;
    int queueRuns = 0;

    ClockFixture() {
        cadencer.SetScene(&scene);
        object.OnProgress = [this](TSceneObject&, const TProgressTimes& t) { objectTimes.push_back(t); };
        cadencer.OnProgress = [this](TCadencer&, const TProgressTimes& t) { progressTimes.push_back(t); };
        // Counting queue runs shows whether a step got past its early checks.
        cadencer.ProcessMessages = [this] { ++queueRuns; };
    }
};

TEST(Cadencer, EachStepSleepsRunsTheQueueAdvancesTheSceneAndReports) {
    ClockFixture f;
    // 20 ms sleeps make each step's delta at least 0.020 s, which the loop below checks.
    f.cadencer.SleepLength = 20;
    const auto started = TClock::now();
    for (int i = 0; i < 3; ++i) f.cadencer.Step();
    const double elapsed = std::chrono::duration<double>(TClock::now() - started).count();

    EXPECT_EQ(f.queueRuns, 3);
    ASSERT_EQ(f.progressTimes.size(), 3u);
    ASSERT_EQ(f.objectTimes.size(), 3u);
    // Three sleeps of 20 ms take at least 60 ms of wall time.
    EXPECT_GE(elapsed, 0.060);
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The scene got exactly the step's times; each step lasted at least its sleep.
        EXPECT_EQ(f.objectTimes[i].deltaTime, f.progressTimes[i].deltaTime);
        EXPECT_EQ(f.objectTimes[i].newTime, f.progressTimes[i].newTime);
        EXPECT_GE(f.progressTimes[i].deltaTime, 0.020);
        sum += f.progressTimes[i].deltaTime;
        // newTime is the running sum of the deltas, starting from 0 before the first step.
        EXPECT_NEAR(f.progressTimes[i].newTime, sum, 1e-9);
    }
    EXPECT_EQ(f.cadencer.CurrentTime(), f.progressTimes[2].newTime);
    // With the default multiplier, the clock stays within the wall time measured around the steps.
    EXPECT_LE(f.cadencer.CurrentTime(), elapsed);
}

TEST(Cadencer, TimeMultiplierScalesTheClock) {
    ClockFixture f;
    f.cadencer.SleepLength = 20;
    // A 20 ms sleep scaled by 3 gives at least 0.060 s of clock time.
    f.cadencer.TimeMultiplier = 3;
    f.cadencer.Step();
    ASSERT_EQ(f.progressTimes.size(), 1u);
    EXPECT_GE(f.progressTimes[0].deltaTime, 0.060);
}

TEST(Cadencer, StandingClockReportsWithoutAdvancing) {
    ClockFixture f;
    // With multiplier 0 the delta is 0: OnProgress still reports, but the scene is not advanced,
    // so the object hears nothing.
    f.cadencer.TimeMultiplier = 0;
    f.cadencer.Step();
    ASSERT_EQ(f.progressTimes.size(), 1u);
    EXPECT_EQ(f.progressTimes[0].deltaTime, 0);
    EXPECT_TRUE(f.objectTimes.empty());
}

TEST(Cadencer, ClockRunningBackwardsStopsTheStep) {
    ClockFixture f;
    f.cadencer.SleepLength = 5;
    f.cadencer.Step();
    // A negative multiplier gives a negative delta. The queue still runs, but neither the scene
    // nor OnProgress hears of the step.
    f.cadencer.TimeMultiplier = -1;
    f.cadencer.Step();
    EXPECT_EQ(f.queueRuns, 2);
    EXPECT_EQ(f.progressTimes.size(), 1u);
    EXPECT_EQ(f.objectTimes.size(), 1u);
}

TEST(Cadencer, DisabledClockDoesNothing) {
    ClockFixture f;
    // A disabled cadencer returns before even running the queue.
    f.cadencer.Enabled = false;
    f.cadencer.Step();
    EXPECT_EQ(f.queueRuns, 0);
    EXPECT_TRUE(f.progressTimes.empty());
}

TEST(Cadencer, StepAskedForInsideAStepIsSkipped) {
    ClockFixture f;
    // Step is called again from inside ProcessMessages. The inner call must return without running
    // the queue again or reporting.
    f.cadencer.ProcessMessages = [&f] {
        ++f.queueRuns;
        f.cadencer.Step();  // a queued step arriving while the queue runs
    };
    f.cadencer.Step();
    EXPECT_EQ(f.queueRuns, 1);
    EXPECT_EQ(f.progressTimes.size(), 1u);
    // The guard is lifted once the outer step returns.
    f.cadencer.Step();  // and the clock steps again afterwards
    EXPECT_EQ(f.progressTimes.size(), 2u);
}

TEST(Cadencer, DestroyedSceneEmptiesTheLink) {
    TCadencer cadencer;
    int reports = 0;
    cadencer.OnProgress = [&](TCadencer&, const TProgressTimes&) { ++reports; };
    {
        // The scene clears the cadencer's link when destroyed, so Scene() is null afterwards.
        TScene scene;
        cadencer.SetScene(&scene);
    }
    EXPECT_EQ(cadencer.Scene(), nullptr);
    cadencer.SleepLength = 1;
    // Without a scene the step still reports through OnProgress.
    cadencer.Step();
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace kzmv
