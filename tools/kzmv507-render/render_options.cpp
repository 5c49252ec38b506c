#include "tools/kzmv507-render/render_options.h"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "mesh_export/mesh_export.h"
#include "platform/pictures/picture_files.h"
#include "protocol/motor_map.h"

namespace kzmv::render {
namespace {

constexpr int MaxPictureSide = 4096;
constexpr int MaxTurntablePictures = 3600;
// The window's orbit stops 0.025 rad (about 1.43 degrees) short of either pole.
constexpr double MaxElevation = 88.5;
// Beyond the view's depth (500 units from the near plane) the figure leaves the picture.
constexpr double MaxDistance = 500;

enum LongOnly : int {
    NoBannerOption = 256,
    AzimuthOption,
    ElevationOption,
    DistanceOption,
    TurntableOption,
    EachCommandOption,
    ExportOption,
    DataOption,
};

bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty();
}

bool ParseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty() && std::isfinite(value);
}

bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= MaxPictureSide && height <= MaxPictureSide;
}

// A negative number where a motor or a setting stands would be taken for an option.
bool LooksNegative(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9'; }

// Where the number field of a sequence pattern starts and ends; npos when there is not one.
struct TNumberField {
    std::size_t Start = std::string::npos;
    std::size_t End = std::string::npos;
    int Width = 0;
};

TNumberField FindNumberField(const std::string& pattern) {
    TNumberField field;
    const std::size_t start = pattern.find('%');
    if (start == std::string::npos) return field;
    std::size_t i = start + 1;
    if (i + 1 < pattern.size() && pattern[i] == '0' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
        field.Width = pattern[i + 1] - '0';
        i += 2;
    }
    if (i >= pattern.size() || pattern[i] != 'd') return field;
    field.Start = start;
    field.End = i + 1;
    return field;
}

}  // namespace

TOrbit WindowOrbit() { return {0, std::atan2(10.0, 60.0) * 180 / std::numbers::pi, std::hypot(10.0, 60.0)}; }

bool CheckSequencePattern(const std::string& pattern) {
    const TNumberField field = FindNumberField(pattern);
    return field.Start != std::string::npos && pattern.find('%', field.End) == std::string::npos;
}

std::string SequenceFile(const std::string& pattern, int index) {
    const TNumberField field = FindNumberField(pattern);
    std::string number = std::to_string(index);
    if (int(number.size()) < field.Width) number.insert(0, std::size_t(field.Width) - number.size(), '0');
    return pattern.substr(0, field.Start) + number + pattern.substr(field.End);
}

TParseResult ParseRenderOptions(int argc, char** argv) {
    TParseResult result;
    TRenderOptions& options = result.Options;
    const auto fail = [&result](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    const option longOptions[] = {{"out", required_argument, nullptr, 'o'},
                                  {"size", required_argument, nullptr, 's'},
                                  {"no-banner", no_argument, nullptr, NoBannerOption},
                                  {"commands", required_argument, nullptr, 'c'},
                                  {"azimuth", required_argument, nullptr, AzimuthOption},
                                  {"elevation", required_argument, nullptr, ElevationOption},
                                  {"distance", required_argument, nullptr, DistanceOption},
                                  {"turntable", required_argument, nullptr, TurntableOption},
                                  {"each-command", no_argument, nullptr, EachCommandOption},
                                  {"export", required_argument, nullptr, ExportOption},
                                  {"data", required_argument, nullptr, DataOption},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    // The commands are taken out before getopt sees the options, which would take a negative
    // motor or setting ("-1 5", which the window ignores) for an option; a negative number that
    // is an option's value (--azimuth -30) stays with its option.
    const auto takesValue = [&longOptions](const std::string& arg) {
        if (arg == "-o" || arg == "-s" || arg == "-c") return true;
        for (const option* o = longOptions; o->name != nullptr; ++o)
            if (o->has_arg == required_argument && arg == std::string("--") + o->name) return true;
        return false;
    };
    std::vector<char*> optionWords{argv[0]};
    std::vector<std::string> rest;  // MOTOR SETTING pairs, or "-" for pairs from standard input
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            rest.insert(rest.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg == "-" || arg.empty() || arg[0] != '-' || LooksNegative(arg)) {
            rest.push_back(arg);
            continue;
        }
        optionWords.push_back(argv[i]);
        if (takesValue(arg) && i + 1 < argc) optionWords.push_back(argv[++i]);
    }

    TOrbit orbit = WindowOrbit();
    bool orbitGiven = false;
    const auto number = [](const char* text, double low, double high, double& value) {
        return ParseNumber(text, value) && value >= low && value <= high;
    };
    optind = 0;  // a fresh scan, also when parsed more than once in one process
    opterr = 0;
    for (int c;
         (c = getopt_long(int(optionWords.size()), optionWords.data(), ":o:s:c:h", longOptions, nullptr)) != -1;) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
            case 'o': options.OutFile = value; break;
            case 's':
                if (!ParseSize(value, options.Width, options.Height))
                    return fail("--size wants WIDTHxHEIGHT, each 1 to " + std::to_string(MaxPictureSide) + ", not '" +
                                value + "'");
                break;
            case NoBannerOption: options.Banner = false; break;
            case 'c': options.CommandFile = value; break;
            case AzimuthOption:
                if (!number(optarg, -1e6, 1e6, orbit.AzimuthDegrees))
                    return fail("--azimuth wants a number of degrees, not '" + value + "'");
                orbitGiven = true;
                break;
            case ElevationOption:
                if (!number(optarg, -MaxElevation, MaxElevation, orbit.ElevationDegrees))
                    return fail("--elevation wants degrees from -88.5 to 88.5, not '" + value + "'");
                orbitGiven = true;
                break;
            case DistanceOption:
                if (!number(optarg, 0, MaxDistance, orbit.Distance) || orbit.Distance <= 0)
                    return fail("--distance wants a number above 0 and up to 500, not '" + value + "'");
                orbitGiven = true;
                break;
            case TurntableOption:
                if (!ParseInt(value, options.TurntablePictures) || options.TurntablePictures < 1 ||
                    options.TurntablePictures > MaxTurntablePictures)
                    return fail("--turntable wants a number of pictures from 1 to " +
                                std::to_string(MaxTurntablePictures) + ", not '" + value + "'");
                if (options.Sequence == TSequence::sqEachCommand)
                    return fail("--turntable and --each-command cannot be combined");
                options.Sequence = TSequence::sqTurntable;
                break;
            case EachCommandOption:
                if (options.Sequence == TSequence::sqTurntable)
                    return fail("--turntable and --each-command cannot be combined");
                options.Sequence = TSequence::sqEachCommand;
                break;
            case ExportOption: options.ExportFile = value; break;
            case DataOption: options.DataFolder = value; break;
            case 'h': options.Help = true; return result;
            case ':': return fail(std::string(optionWords[std::size_t(optind - 1)]) + " wants a value");
            default: return fail("unknown option '" + std::string(optionWords[std::size_t(optind - 1)]) + "'");
        }
    }
    if (orbitGiven) options.Orbit = orbit;

    if (rest.size() == 1 && rest[0] == "-") {
        if (!options.CommandFile.empty()) return fail("commands come from one input: '-' or --commands, not both");
        options.CommandFile = "-";
        rest.clear();
    }
    if (rest.size() % 2 != 0) return fail("expected pairs of MOTOR SETTING, got an odd number of values");
    for (std::size_t i = 0; i < rest.size(); i += 2) {
        TMotorSetting command;
        if (!ParseWholeNumber(rest[i], command.Motor) || !ParseWholeNumber(rest[i + 1], command.Setting))
            return fail("not a pair of whole numbers: '" + rest[i] + " " + rest[i + 1] + "'");
        if (const std::string warning = MotorCommandWarning(command.Motor, command.Setting); !warning.empty())
            result.Warnings.push_back(warning);
        options.Commands.push_back(command);
    }

    if (options.OutFile.empty() && options.ExportFile.empty()) return fail("nothing to write: give --out or --export");
    if (!options.OutFile.empty() && !HasPictureEncoder(std::filesystem::path(options.OutFile).extension().string()))
        return fail("--out wants a .png or .jpg file, not '" + options.OutFile + "'");
    if (!options.ExportFile.empty() && MeshExportFormatOf(options.ExportFile) == nullptr)
        return fail("--export wants a " + MeshExportExtensionsText() + " file, not '" + options.ExportFile + "'");
    if (options.Sequence != TSequence::sqNone) {
        if (options.OutFile.empty()) return fail("a picture sequence needs --out");
        if (!CheckSequencePattern(options.OutFile))
            return fail("a picture sequence needs one number field such as %03d in --out, not '" + options.OutFile +
                        "'");
    }
    return result;
}

const char* const Usage =
    "Usage: kzmv507-render [OPTIONS] [MOTOR SETTING ...]\n"
    "       kzmv507-render [OPTIONS] -\n"
    "Draws the figure of the kzmv507 window as that window shows it, posed by motor commands, into\n"
    "PNG pictures, and writes the posed mesh for 3D tools. Needs no display or window system: it\n"
    "draws with OpenGL through Mesa's EGL surfaceless platform.\n"
    "\n"
    "Commands are pairs of a motor (0 to 25) and a setting (0 to 255, 127 the centre), run in order\n"
    "on the figure as it stands after the window's start-up, as the window runs motor messages.\n"
    "With '-' they are read from standard input as kzmv507-motor - reads them: one or more pairs a\n"
    "line, decimal or 0x hexadecimal, '#' comments (the files of kzmv507-motor --get and of the\n"
    "panel's Save pose read as they are). A command the window ignores or takes beyond its range\n"
    "runs as the window runs it, with a warning.\n"
    "\n"
    "  -o, --out FILE        write the picture to FILE (.png, or .jpg for JPEG). A sequence (--turntable,\n"
    "                        --each-command) writes one file per picture: FILE must then hold one\n"
    "                        number field, %d or %0Nd (N 1 to 9), as in turn_%03d.png; numbers\n"
    "                        count from 0. A single picture takes FILE as it is.\n"
    "  -s, --size WxH        picture size in pixels, each 1 to 4096 (default 408x377, the window's\n"
    "                        3D view); the banner keeps its pixel size and place, as in the window\n"
    "      --no-banner       leave out the banner (logo and name) over the top-left corner\n"
    "  -c, --commands FILE   read commands from FILE ('-': standard input), as '-' reads them; they\n"
    "                        run before those on the command line\n"
    "      --azimuth DEG     camera turned about the figure's up axis, counter-clockwise seen from\n"
    "                        above, as dragging the window's view to the left turns it (default 0:\n"
    "                        in front)\n"
    "      --elevation DEG   camera raised above the horizontal through the figure's middle, -88.5\n"
    "                        to 88.5 (default 9.46, the window's)\n"
    "      --distance UNITS  camera distance from the figure's middle, above 0 and up to 500\n"
    "                        (default 60.83, the window's; the figure is about 45 units tall)\n"
    "                        Without these three the camera stands exactly where the window's does.\n"
    "      --turntable N     N pictures around the figure after all commands, the azimuth growing\n"
    "                        by 360/N from --azimuth\n"
    "      --each-command    a picture of the pose before the first command and one after each\n"
    "                        command: a numbered sequence of the commands' motion\n"
    "      --export FILE     also write the posed mesh after all commands, in the format of FILE's\n"
    "                        extension: .gltf (glTF 2.0 JSON, with FILE's name and .bin and the\n"
    "                        textures as NAME_1.png ... beside it), .glb (glTF 2.0, all in one\n"
    "                        file) or .obj (Wavefront, with NAME.mtl and the textures beside it).\n"
    "                        Positions and normals in the scene's coordinates (y up), texture\n"
    "                        coordinates, and the figure's six materials with their pictures.\n"
    "      --data DIR        folder with the figure's texture and face bitmaps (default: the\n"
    "                        folder of this program, where the build and the installation put them)\n"
    "  -h, --help            show this text\n"
    "\n"
    "The same commands give the same picture bytes on the same machine. Files named by --out and\n"
    "--export (and those beside it) are created or replaced; nothing else is written.\n"
    "Exit codes: 0 written, 1 cannot draw or write (no headless OpenGL, a bitmap missing, a file\n"
    "that cannot be written), 2 bad options or commands.\n";

}  // namespace kzmv::render
