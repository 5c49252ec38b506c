#include "motion_files/motion_recorder.h"

#include <algorithm>

#include "protocol/motor_map.h"

namespace kzmv {

TMotionRecorder::TMotionRecorder(TClock::time_point start, const TObservedPose& startPose)
    : startPose_(startPose), last_(startPose), lastUnchangedLook_(start) {}

std::int32_t TMotionRecorder::Milliseconds(TClock::time_point time) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(time - *origin_).count();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(elapsed, 0, LatestKeyTime));
}

std::int32_t TMotionRecorder::Clamped(std::int32_t setting) {
    const std::int32_t kept = std::clamp(setting, LowestSetting, HighestSetting);
    if (kept != setting) ++clamped_;
    return kept;
}

TMotionKey TMotionRecorder::StartKey() {
    TMotionKey key;
    for (std::size_t m = 0; m < startPose_.size(); ++m) {
        const TMotorDescription& motor = MotorMap[m];
        if (!HasChannel(motor)) continue;
        key.Settings.push_back(
            {static_cast<std::int32_t>(m), startPose_[m] ? Clamped(*startPose_[m]) : motor.StartUpSetting});
    }
    return key;
}

void TMotionRecorder::Observe(TClock::time_point time, const TObservedPose& pose) {
    TMotionKey key;
    for (std::size_t m = 0; m < pose.size(); ++m) {
        // A motor the window no longer knows (it started again) has nothing to record.
        if (!pose[m] || pose[m] == last_[m]) continue;
        key.Settings.push_back({static_cast<std::int32_t>(m), Clamped(*pose[m])});
    }
    last_ = pose;
    if (key.Settings.empty()) {
        lastUnchangedLook_ = time;
        return;
    }
    const auto lastKeyTime = [&] { return motion_.Keys.empty() ? -1 : motion_.Keys.back().TimeMs; };
    if (!origin_) {
        origin_ = lastUnchangedLook_.value_or(time);
        motion_.Keys.push_back(StartKey());
    } else if (lastUnchangedLook_) {
        // Where the figure stood still before this change, the motion holds the pose until then.
        const std::int32_t held = Milliseconds(*lastUnchangedLook_);
        if (held > lastKeyTime()) motion_.Keys.push_back({held, {}, 0});
    }
    lastUnchangedLook_.reset();
    // Keys follow each other: a look within the same millisecond as the key before comes 1 ms
    // after it. A motion ends at 24 hours.
    key.TimeMs = std::max(Milliseconds(time), lastKeyTime() + 1);
    if (key.TimeMs <= LatestKeyTime) motion_.Keys.push_back(std::move(key));
}

}  // namespace kzmv
