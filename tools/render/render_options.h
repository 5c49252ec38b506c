#pragma once
// What kzmv507-render is asked to do, read from its command line and command input.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kzmv::render {

struct TMotorCommand {
    std::int32_t Motor = 0;
    std::int32_t Setting = 0;
};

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
    int Width = 416;         // the window's 3D view
    int Height = 404;
    bool Banner = true;
    // Set when any of --azimuth, --elevation, --distance was given (the others then keep the
    // window's); otherwise the camera stays exactly where the window puts it.
    std::optional<TOrbit> Orbit;
    TSequence Sequence = TSequence::sqNone;
    int TurntablePictures = 0;
    std::string CommandFile;              // "-" for standard input; empty for none
    std::vector<TMotorCommand> Commands;  // from the command line, run after the file's
    std::string DataFolder;               // empty: the program's folder
    bool Help = false;
};

// The outcome of reading the command line: options, or the message of a bad one.
struct TParseResult {
    TRenderOptions Options;
    std::string Error;  // empty when the options are good
};

TParseResult ParseRenderOptions(int argc, char** argv);

// Reads "MOTOR SETTING" lines as kzmv507-motor - does (blank lines skipped) and appends them
// to `commands`; the message of the first bad line, or empty.
std::string ReadCommandLines(std::istream& input, std::vector<TMotorCommand>& commands);

// A motor in 0..25 and a setting in 0..255; the message of a command outside them, or empty.
std::string CheckCommand(const TMotorCommand& command);

// The file of picture `index` of a sequence: `pattern` with its one number field ("%d", or
// "%0Nd" with N from 1 to 9) replaced by the index. CheckSequencePattern says whether the
// pattern has exactly one such field and no other "%".
bool CheckSequencePattern(const std::string& pattern);
std::string SequenceFile(const std::string& pattern, int index);

extern const char* const Usage;

}  // namespace kzmv::render
