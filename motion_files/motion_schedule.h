#pragma once
// From a motion (motion_format.h) to timed motor commands.
//
// The pose at a key is the pose at the key before with the key's settings put in. Between two
// keys each motor moves from one pose to the next along the later key's ease: after a share f
// of the time its setting is a + (b - a) * e(f) rounded to the nearest whole setting, halves
// away from a, with e(f) = f (linear), f^2 (in), 1 - (1 - f)^2 (out) or 3f^2 - 2f^3 (in-out),
// computed in integers so that every player and renderer gets the same numbers. Before the first
// key of a pass a motor has no setting from the motion; after the last key it keeps the last.
//
// Playing sends a step every 1/rate seconds from the start of each pass, and one at each key's
// time, so that every key is reached exactly whatever the rate. A step carries only the
// settings that differ from what was sent before; a step that would carry none is left out.
// Passes follow each other without a pause: pass p starts at p times the pass length (the time
// of the last key), so the last key of a pass and the first of the next fall on the same time
// and a motion meant to loop ends with the pose it starts with. A speed factor plays the motion faster (2) or slower
// (0.5); the steps stay 1/rate seconds apart in playing time. A pass that sends nothing ends the playing, even of an
// endless loop: every later pass would be the same.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "motion_files/motion_format.h"

namespace kzmv {

// A speed factor in thousandths: 1000 plays as written, 2000 twice as fast.
struct TSpeed {
    std::int32_t Thousandths = 1000;
    bool operator==(const TSpeed&) const = default;
};
inline constexpr std::int32_t SlowestSpeed = 1;          // 0.001
inline constexpr std::int32_t FastestSpeed = 1'000'000;  // 1000

// "2", "0.5", "1.25": a decimal number from 0.001 to 1000 with at most three decimals.
bool ParseSpeed(std::string_view text, TSpeed& speed);

// How to play a motion: its own rate and passes unless the player is told otherwise.
struct TPlayback {
    int StepRate = DefaultStepRate;
    int Passes = 1;  // PlayForever: until stopped
    TSpeed Speed;
};
TPlayback PlaybackOf(const TMotion& motion);

// A motor without a setting from the motion.
inline constexpr std::int32_t NotReached = -1;
using TMotionPose = std::array<std::int32_t, MotionMotors>;

// The settings of one pass at `time` from its start, in the motion's own time (no speed
// factor). For a renderer that shows a motion at chosen times.
TMotionPose PoseAt(const TMotion& motion, std::chrono::microseconds time);

struct TMotionStep {
    // Playing time from the start of the first pass, rounded down to the microsecond.
    std::chrono::microseconds At{0};
    // The settings that change, in motor order.
    std::vector<TMotorSetting> Settings;
    bool operator==(const TMotionStep&) const = default;
};

// The steps of a playing, one after the other, computed as they are asked for (an endless loop
// has no end, and a long motion at a high rate has many steps).
class TMotionSchedule {
public:
    TMotionSchedule(const TMotion& motion, const TPlayback& playback);

    // The next step; none when the playing is over.
    std::optional<TMotionStep> Next();

private:
    std::vector<std::int64_t> keyTimes_;  // ms
    std::vector<TMotionPose> poses_;      // the pose at each key
    std::vector<TEase> eases_;            // how the move into each key runs
    TPlayback playback_;
    std::int64_t pass_ = 0;
    std::int64_t gridIndex_ = 0;  // the next step on the 1/rate grid of the pass
    std::size_t keyIndex_ = 0;    // the next key of the pass
    bool sentInPass_ = false;
    bool over_ = false;
    TMotionPose sent_;

    bool StartNextPass();
    // Whether the pose at grid point `gridIndex` of the pass differs from what was sent.
    bool ChangesAt(std::int64_t gridIndex) const;
    // The first grid point from gridIndex_ on where a setting changes, or the first at or after
    // the next key (at `keyUnits`) when none does before it.
    std::int64_t NextChangingGridIndex(std::int64_t keyUnits) const;
};

// Every step of a playing with a number of passes (not PlayForever).
std::vector<TMotionStep> MotionSteps(const TMotion& motion, const TPlayback& playback);

}  // namespace kzmv
