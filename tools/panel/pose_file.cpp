/*
 * Turns a pose, one optional setting per motor, into text and back. FormatPose writes a commented
 * file of MOTOR SETTING lines, and ParsePose reads such text, rejecting any line that no motor
 * channel could take. PoseCommandLine puts the same pairs on one kzmv507-motor command. Both
 * writers skip motors without a setting and go in motor order.
 */
#include "tools/panel/pose_file.h"

#include <sstream>

#include "core/exceptions.h"
#include "figure_window/motor_channel/motor_text.h"

namespace kzmv {

std::string FormatPose(const TPose& pose) {
    std::ostringstream out;
    out << "# kzmv507 pose: MOTOR SETTING per line (kzmv507-motor - sends it)\n";
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        if (!pose[std::size_t(motor)]) continue;
        std::string line = std::to_string(motor) + " " + std::to_string(*pose[std::size_t(motor)]);
        // Pads to eight columns so the names line up: motor 3 at 128 gives "3 128" and three
        // spaces before "# ".
        line.resize(8, ' ');
        out << line << "# " << MotorMap[std::size_t(motor)].Name << "\n";
    }
    return out.str();
}

TPose ParsePose(std::string_view text) {
    TPose pose;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Text with no final newline makes its last line the rest of the text, which empties it
        // and ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        std::int32_t motor = 0, setting = 0;
        const TCommandLine kind = ParseCommandLine(line, motor, setting);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (kind == TCommandLine::clNothing) continue;
        if (kind == TCommandLine::clBad)
            throw EConvertError(where + "expected MOTOR SETTING, got '" + std::string(line) + "'");
        if (motor < 0 || motor >= MotorMapSize || !HasChannel(MotorMap[std::size_t(motor)]))
            throw EConvertError(where + "motor " + std::to_string(motor) + " has no channel");
        if (setting < 0 || setting > 255)
            throw EConvertError(where + "setting " + std::to_string(setting) + " is outside 0..255");
        // A later line for the same motor replaces the earlier setting.
        pose[std::size_t(motor)] = setting;
    }
    return pose;
}

std::string PoseCommandLine(const TPose& pose) {
    std::string line = "kzmv507-motor";
    for (int motor = 0; motor < MotorMapSize; ++motor)
        if (pose[std::size_t(motor)])
            line += " " + std::to_string(motor) + " " + std::to_string(*pose[std::size_t(motor)]);
    return line;
}

}  // namespace kzmv
