#pragma once
// Recording a motion from the settings a figure window shows it has received: the caller
// looks at the window's state again and again (kzmv507-motor --record reads the window's
// motor-state property) and hands each look to Observe; the recorder keeps a key whenever a
// setting changes.
//
// The first key, at 0, holds the whole pose the window was in before the first change (every
// motor with a channel; one the window never received stands at its start-up setting), so that
// the recording played from any other pose starts where the recording started. Its time is the
// last look that still showed that pose; later times count from it in milliseconds.
//
// A look is a snapshot, so what changes between two looks arrives together and only the last
// setting of each motor is kept. Between two keys a motion moves in a straight line; where the
// figure held still before a change, the recorder also keeps a key of its own at the last look
// that showed the old pose, so that the motion holds there too instead of drifting towards the
// change. Settings outside 0..255, which a motion cannot hold, are kept at the nearest end and
// counted.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "motion_files/motion_format.h"

namespace kzmv {

// A motor's last setting, none before the window received one.
using TObservedPose = std::array<std::optional<std::int32_t>, MotionMotors>;

class TMotionRecorder {
public:
    using TClock = std::chrono::steady_clock;

    // `startPose`: the state the window showed at `start`, when recording begins.
    TMotionRecorder(TClock::time_point start, const TObservedPose& startPose);

    void Observe(TClock::time_point time, const TObservedPose& pose);

    bool Empty() const { return motion_.Keys.empty(); }
    // The motion recorded so far (default rate, one pass).
    const TMotion& Motion() const { return motion_; }
    // Settings outside 0..255 that were kept at 0 or 255.
    int ClampedSettings() const { return clamped_; }

private:
    TObservedPose startPose_;
    TObservedPose last_;
    TMotion motion_;
    std::optional<TClock::time_point> origin_;  // the time of the first key
    std::optional<TClock::time_point> lastUnchangedLook_;
    int clamped_ = 0;

    std::int32_t Milliseconds(TClock::time_point time) const;
    std::int32_t Clamped(std::int32_t setting);
    TMotionKey StartKey();
};

}  // namespace kzmv
