#pragma once
// Writing a motion pose by pose, as the slider panel does: each pose becomes a key at the end of
// the motion's text.
#include <cstdint>
#include <string>
#include <string_view>

#include "motion_files/motion_recorder.h"

namespace kzmv {

// The text with one more key: `gapMs` after the last key (at 0 in a text without keys), naming
// the motors of `pose` whose settings differ from those the motion reaches at its end (a key
// with its time only when none differ). The text above stays as it is. Throws EMotionFile for a
// fault in the text, a setting of `pose` outside 0..255 or a key past 24 hours.
std::string AppendPoseAsKey(std::string_view text, const TObservedPose& pose, std::int32_t gapMs);

}  // namespace kzmv
