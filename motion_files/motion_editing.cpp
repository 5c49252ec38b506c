#include "motion_files/motion_editing.h"

#include <algorithm>

#include "motion_files/motion_schedule.h"

namespace kzmv {

std::string AppendPoseAsKey(std::string_view text, const TObservedPose& pose, std::int32_t gapMs) {
    const TMotion motion = ParseMotionStart(text);
    const int endLine = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    TMotionPose reached;
    reached.fill(NotReached);
    if (!motion.Keys.empty()) reached = PoseAt(motion, std::chrono::milliseconds(motion.PassLengthMs()));
    const std::int64_t time = motion.Keys.empty() ? 0 : std::int64_t(motion.PassLengthMs()) + std::max(gapMs, 1);
    if (time > LatestKeyTime)
        throw EMotionFile(endLine, 1, "a key " + std::to_string(gapMs) + " ms after the last would be past 24 hours");
    TMotionKey key{static_cast<std::int32_t>(time), {}, 0};
    for (std::size_t m = 0; m < pose.size(); ++m) {
        if (!pose[m] || *pose[m] == reached[m]) continue;
        if (*pose[m] < LowestSetting || *pose[m] > HighestSetting)
            throw EMotionFile(
                endLine, 1,
                "setting " + std::to_string(*pose[m]) + " of motor " + std::to_string(m) + " is outside 0..255");
        key.Settings.push_back({static_cast<std::int32_t>(m), *pose[m]});
    }
    TMotion added;
    added.Keys.push_back(key);
    std::string result(text);
    if (!result.empty() && result.back() != '\n') result += '\n';
    return result + FormatMotion(added);
}

}  // namespace kzmv
