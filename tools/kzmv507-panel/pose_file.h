#pragma once
// Poses of the figure as the panel saves them: one "MOTOR SETTING" line per motor with a
// comment naming it, so that `kzmv507-motor - < pose.txt` sends a saved pose as well; and a
// pose as one kzmv507-motor command line. Plain functions, no window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/motor_map.h"

namespace kzmv {

// A setting per motor, or none for motors the pose leaves alone.
using TPose = std::array<std::optional<std::int32_t>, MotorMapSize>;

std::string FormatPose(const TPose& pose);
// Reads a pose, lines of "MOTOR SETTING" pairs as kzmv507-motor - reads them; a fault in a line
// (with its column), a motor without a channel or outside 0..25, or a setting outside 0..255
// raises EConvertError naming the line. Later settings win.
TPose ParsePose(std::string_view text);
// "kzmv507-motor 0 127 1 0 ...": the motors of the pose in order.
std::string PoseCommandLine(const TPose& pose);

}  // namespace kzmv
