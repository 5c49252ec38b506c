#include "motion_files/motion_recorder.h"

#include <algorithm>

namespace kzmv {

TMotionRecorder::TMotionRecorder(const TObservedPose& start) : last_(start) {}

std::int32_t TMotionRecorder::Milliseconds(TClock::time_point time) const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(time - *firstChange_).count();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(elapsed, 0, LatestKeyTime));
}

void TMotionRecorder::Observe(TClock::time_point time, const TObservedPose& pose) {
    TMotionKey key;
    for (std::size_t m = 0; m < pose.size(); ++m) {
        // A motor the window no longer knows (it started again) has nothing to record.
        if (!pose[m] || pose[m] == last_[m]) continue;
        const std::int32_t setting = std::clamp(*pose[m], LowestSetting, HighestSetting);
        if (setting != *pose[m]) ++clamped_;
        key.Settings.push_back({static_cast<std::int32_t>(m), setting});
    }
    last_ = pose;
    if (key.Settings.empty()) {
        if (firstChange_) lastUnchangedLook_ = time;
        return;
    }
    if (!firstChange_) firstChange_ = time;
    const auto lastKeyTime = [&] { return motion_.Keys.empty() ? -1 : motion_.Keys.back().TimeMs; };
    if (lastUnchangedLook_) {
        const std::int32_t held = Milliseconds(*lastUnchangedLook_);
        if (held > lastKeyTime()) motion_.Keys.push_back({held, {}, 0});
        lastUnchangedLook_.reset();
    }
    // Keys follow each other: a look within the same millisecond as the key before comes 1 ms
    // after it. A motion ends at 24 hours.
    key.TimeMs = std::max(Milliseconds(time), lastKeyTime() + 1);
    if (key.TimeMs <= LatestKeyTime) motion_.Keys.push_back(std::move(key));
}

}  // namespace kzmv
