#pragma once
// Recording a motion from the settings a figure window shows it has received: the caller
// looks at the window's state again and again (kzmv507-motor --record reads the window's
// motor-state property) and hands each look to Observe; the recorder keeps a key whenever a
// setting changes, with times in milliseconds from the first change.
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

    // `start`: the state when recording begins; only what changes from it is recorded.
    explicit TMotionRecorder(const TObservedPose& start);

    void Observe(TClock::time_point time, const TObservedPose& pose);

    bool Empty() const { return motion_.Keys.empty(); }
    // The motion recorded so far (default rate, one pass).
    const TMotion& Motion() const { return motion_; }
    // Settings outside 0..255 that were kept at 0 or 255.
    int ClampedSettings() const { return clamped_; }

private:
    TObservedPose last_;
    TMotion motion_;
    std::optional<TClock::time_point> firstChange_;
    std::optional<TClock::time_point> lastUnchangedLook_;
    int clamped_ = 0;

    std::int32_t Milliseconds(TClock::time_point time) const;
};

}  // namespace kzmv
