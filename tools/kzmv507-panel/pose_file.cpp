/*
 * Converts poses to and from text. FormatPose writes one "MOTOR SETTING" line for each motor the
 * pose sets, followed by a comment naming the motor. ParsePose reads such text one line at a time
 * through the shared motor-command parser and checks each pair it gets. PoseCommandLine joins the
 * set motors into one kzmv507-motor call.
 */
#include "tools/kzmv507-panel/pose_file.h"

#include <sstream>
#include <vector>

#include "core/exceptions.h"
#include "motion_files/motor_command_text.h"

namespace kzmv {

std::string FormatPose(const TPose& pose) {
    std::ostringstream out;
    out << "# kzmv507 pose: MOTOR SETTING per line (kzmv507-motor - sends it)\n";
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        if (!pose[std::size_t(motor)]) continue;
        std::string line = std::to_string(motor) + " " + std::to_string(*pose[std::size_t(motor)]);
        // Pads the pair to eight columns so the name comments line up: "3 127" is five characters
        // and gets three spaces.
        line.resize(8, ' ');
        out << line << "# " << MotorMap[std::size_t(motor)].Name << "\n";
    }
    return out.str();
}

TPose ParsePose(std::string_view text) {
    TPose pose;
    std::vector<TMotorSetting> pairs;
    std::vector<TTextWord> words;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest of the text, and a trailing newline ends
        // the loop without an extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber);
        // Only this line's pairs are checked below, while the words vector is handed on again for
        // each line.
        pairs.clear();
        try {
            ParseMotorCommandLine(line, pairs, words);
        } catch (const EMotorCommandText& fault) {
            // The parser's message, which carries its column, is raised again with the line number
            // in front.
            throw EConvertError(where + ", " + fault.Message());
        }
        for (const auto [motor, setting] : pairs) {
            if (motor < 0 || motor >= MotorMapSize || !HasChannel(MotorMap[std::size_t(motor)]))
                throw EConvertError(where + ": motor " + std::to_string(motor) + " has no channel");
            if (setting < 0 || setting > 255)
                throw EConvertError(where + ": setting " + std::to_string(setting) + " is outside 0..255");
            // A later line overwrites an earlier setting of the same motor.
            pose[std::size_t(motor)] = setting;
        }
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
