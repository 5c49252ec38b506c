#pragma once
// What kzmv507-render is asked to do, read from its command line and command input.
#include <optional>
#include <string>
#include <vector>

#include "motion_files/motor_command_text.h"

namespace kzmv::render {

// The camera on its orbit around the figure's middle (the window's camera target), in the
// window's terms: turned about the up axis, raised above the horizontal, at a distance.
struct TOrbit {
    double AzimuthDegrees = 0;
    double ElevationDegrees = 0;
    double Distance = 0;
};

// The window's camera at start-up, (0, 10, 60) from the target, as an orbit.
TOrbit WindowOrbit();

enum class TSequence { sqNone, sqTurntable, sqEachCommand };

struct TRenderOptions {
    std::string OutFile;     // empty: no picture
    std::string ExportFile;  // empty: no export
    int Width = 408;         // the window's 3D view
    int Height = 377;
    bool Banner = true;
    // Set when any of --azimuth, --elevation, --distance was given (the others then keep the
    // window's); otherwise the camera stays exactly where the window puts it.
    std::optional<TOrbit> Orbit;
    TSequence Sequence = TSequence::sqNone;
    int TurntablePictures = 0;
    std::string CommandFile;              // "-" for standard input; empty for none
    std::vector<TMotorSetting> Commands;  // from the command line, run after the file's
    std::string DataFolder;               // empty: the program's folder
    bool Help = false;
};

// The outcome of reading the command line: options, or the message of a bad one.
struct TParseResult {
    TRenderOptions Options;
    std::string Error;  // empty when the options are good
    // About commands the window ignores or takes beyond its range, which run all the same.
    std::vector<std::string> Warnings;
};

// Reads the command line. The picture's extension must be one the registered picture
// encoders write, the export's one of the registered mesh export formats (register both first).
TParseResult ParseRenderOptions(int argc, char** argv);

// The file of picture `index` of a sequence: `pattern` with its one number field ("%d", or
// "%0Nd" with N from 1 to 9) replaced by the index. CheckSequencePattern says whether the
// pattern has exactly one such field and no other "%".
bool CheckSequencePattern(const std::string& pattern);
std::string SequenceFile(const std::string& pattern, int index);

extern const char* const Usage;

}  // namespace kzmv::render
