#pragma once
// What kzmv507-render is asked to do, read from its command line and command input.
#include <array>
#include <cstdint>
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

// What a sequence of pictures follows: the camera around the figure, each command, or the
// frames of a motion.
enum class TSequence { sqNone, sqTurntable, sqEachCommand, sqMotion };

// A picture's background: red, green, blue and alpha (0 transparent, 255 opaque).
using TBackground = std::array<std::uint8_t, 4>;

inline constexpr int DefaultFramesPerSecond = 25;
inline constexpr int MostFramesPerSecond = 100;
// GIF delays are whole hundredths of a second, and viewers show delays below 2 as 10.
inline constexpr int MostGifFramesPerSecond = 50;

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
    // --motion: played after the commands, drawn frame by frame (a .gif, or numbered pictures)
    // and exported as an animation.
    std::string MotionFile;
    int FramesPerSecond = DefaultFramesPerSecond;
    bool FramesPerSecondGiven = false;
    // --fit: the camera moved along its line of sight until the figure fills the picture.
    bool Fit = false;
    std::optional<TBackground> Background;  // none: the window's blue
    std::optional<double> HeightMetres;     // --scale: the exported figure's height
    std::string DataFolder;                 // empty: the program's folder
    bool Help = false;
};

// The outcome of reading the command line: options, or the message of a bad one.
struct TParseResult {
    TRenderOptions Options;
    std::string Error;  // empty when the options are good
    // About commands the window ignores or takes beyond its range, which run all the same.
    std::vector<std::string> Warnings;
};

// Whether the picture file is an animated GIF, which a motion draws all its frames into.
bool IsGifFile(const std::string& fileName);

// Reads the command line. The picture's extension must be one the registered picture
// encoders write (or .gif with --motion), the export's one of the registered mesh export formats
// (register both first).
TParseResult ParseRenderOptions(int argc, char** argv);

// The file of picture `index` of a sequence: `pattern` with its one number field ("%d", or
// "%0Nd" with N from 1 to 9) replaced by the index. CheckSequencePattern says whether the
// pattern has exactly one such field and no other "%".
bool CheckSequencePattern(const std::string& pattern);
std::string SequenceFile(const std::string& pattern, int index);

extern const char* const Usage;

}  // namespace kzmv::render
