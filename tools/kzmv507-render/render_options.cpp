/*
 * Turns the program's arguments into TRenderOptions in three stages. First the MOTOR SETTING words
 * are pulled out of argv, so that getopt_long sees only options and their values. Next each option
 * is parsed and range-checked as it comes. Last, the pairs become commands and the options are
 * checked against each other. The first fault ends the parse with a message in
 * TParseResult::Error, while a command the window would ignore only adds a warning. The helpers
 * also turn --out patterns such as turn_%03d.png into numbered file names for the renderer.
 */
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

// Limits each side given to --size, so a picture is at most 4096x4096 pixels.
constexpr int MaxPictureSide = 4096;
// Limits --turntable to 3600 pictures, a tenth of a degree apart at most.
constexpr int MaxTurntablePictures = 3600;
// The window's orbit stops 0.025 rad (about 1.43 degrees) short of either pole.
constexpr double MaxElevation = 88.5;
// Beyond the view's depth (500 units from the near plane) the figure leaves the picture.
constexpr double MaxDistance = 500;

// Codes for options that have no one-letter form; starting at 256 keeps them apart from the
// character codes getopt_long returns for -o, -s, -c, -h, ':' and '?'.
enum LongOnly : int {
    NoBannerOption = 256,
    AzimuthOption,
    ElevationOption,
    DistanceOption,
    TurntableOption,
    EachCommandOption,
    ExportOption,
    DataOption,
    MotionOption,
    FpsOption,
    FitOption,
    BackgroundOption,
    ScaleOption,
};

// The exported figure's height in metres: from a doll's to a tower's.
constexpr double SmallestHeight = 0.001;
// Bounds of --scale, both inclusive.
constexpr double LargestHeight = 1000;

// Accepts only a decimal integer that fills the whole text: "12x", " 12" and "+12" fail, and so
// does a value too large for int, which from_chars reports as out of range.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty();
}

// Like ParseInt, but for a double; from_chars reads "inf" and "nan", so isfinite is what turns
// them away.
bool ParseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty() && std::isfinite(value);
}

// Splits at the first 'x': "408x377" gives 408 and 377, while "408X377" and "0x10" fail. On
// failure, width and height may already hold parsed values; the caller then fails the whole parse.
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), width) && ParseInt(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= MaxPictureSide && height <= MaxPictureSide;
}

// "transparent", "white", "black", or hexadecimal red, green and blue as #RRGGBB or #RGB (the '#'
// may be left out, since a shell takes a word that starts with it for a comment).
bool ParseBackground(std::string text, TBackground& background) {
    // Alpha 0 marks transparency; a check further down looks at that byte to demand a PNG.
    if (text == "transparent") {
        background = {0, 0, 0, 0};
        return true;
    }
    // The two colour names become hex digits, so they take the same path as a colour the user
    // writes.
    if (text == "white") text = "ffffff";
    if (text == "black") text = "000000";
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    // After the optional '#' is dropped, only three or six digits are allowed, so "#ffff" and ""
    // fail.
    if (text.size() != 3 && text.size() != 6) return false;
    unsigned value = 0;
    // Base 16 without a "0x" prefix; six digits fit in 24 bits, so unsigned cannot overflow here.
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || rest != text.data() + text.size()) return false;
    // Each #RGB digit is repeated to fill its byte: "f80" is 0xf80, so red is 0xf*0x11 = 0xff
    // (shift 8), green is 0x8*0x11 = 0x88 (shift 4) and blue is 0x00.
    if (text.size() == 3) {
        for (int c = 0; c < 3; ++c) background[std::size_t(c)] = std::uint8_t(((value >> (8 - 4 * c)) & 0xF) * 0x11);
    } else {
        // #RRGGBB gives one byte per channel, red at bit 16, green at bit 8 and blue at bit 0.
        for (int c = 0; c < 3; ++c) background[std::size_t(c)] = std::uint8_t((value >> (16 - 8 * c)) & 0xFF);
    }
    // Every colour except "transparent" is fully opaque.
    background[3] = 255;
    return true;
}

// Returns the extension with its dot and ASCII letters lowercased, so "POSE.PNG" gives ".png"; a
// name without an extension gives "".
std::string Extension(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return extension;
}

// A negative number where a motor or a setting stands would be taken for an option.
bool LooksNegative(const std::string& arg) { return arg.size() > 1 && arg[0] == '-' && arg[1] >= '0' && arg[1] <= '9'; }

// Where the number field of a sequence pattern starts and ends; npos when there is not one.
struct TNumberField {
    // Start is the '%' and End is one past the 'd', so the field is the half-open range [Start,
    // End); Width 0 means no zero padding.
    std::size_t Start = std::string::npos;
    std::size_t End = std::string::npos;
    int Width = 0;
};

// Looks only at the first '%'. It accepts "%d" or "%0Nd" with a single digit N from 1 to 9:
// "turn_%03d.png" gives Start 5, End 9, Width 3. "%5d", "%00d" and "%010d" are not fields.
TNumberField FindNumberField(const std::string& pattern) {
    TNumberField field;
    const std::size_t start = pattern.find('%');
    if (start == std::string::npos) return field;
    std::size_t i = start + 1;
    if (i + 1 < pattern.size() && pattern[i] == '0' && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
        field.Width = pattern[i + 1] - '0';
        i += 2;
    }
    // With no 'd' where one must stand, Start stays npos, and callers read that as no field.
    if (i >= pattern.size() || pattern[i] != 'd') return field;
    field.Start = start;
    field.End = i + 1;
    return field;
}

}  // namespace

// Compares case-insensitively through Extension, so "WAVE.GIF" counts as a GIF.
bool IsGifFile(const std::string& fileName) { return Extension(fileName) == ".gif"; }

// Azimuth 0 and the elevation and distance of a camera 10 up and 60 out from the figure's middle:
// atan2 gives about 9.46 degrees and hypot about 60.83 units, the defaults that Usage names.
TOrbit WindowOrbit() { return {0, std::atan2(10.0, 60.0) * 180 / std::numbers::pi, std::hypot(10.0, 60.0)}; }

// The field must exist and no '%' may follow it: "a_%d_%d.png" fails, and so does "%%d.png", whose
// first '%' is not followed by a field.
bool CheckSequencePattern(const std::string& pattern) {
    const TNumberField field = FindNumberField(pattern);
    return field.Start != std::string::npos && pattern.find('%', field.End) == std::string::npos;
}

// Expects a pattern that CheckSequencePattern accepts. The number is zero-padded to Width but
// never cut: "%02d" gives "07" for 7 and "123" for 123.
std::string SequenceFile(const std::string& pattern, int index) {
    const TNumberField field = FindNumberField(pattern);
    std::string number = std::to_string(index);
    if (int(number.size()) < field.Width) number.insert(0, std::size_t(field.Width) - number.size(), '0');
    return pattern.substr(0, field.Start) + number + pattern.substr(field.End);
}

// Each fault returns as soon as it is found, so Error holds a single message and Options may be
// partly filled; --help returns at once and skips all later checks.
TParseResult ParseRenderOptions(int argc, char** argv) {
    TParseResult result;
    TRenderOptions& options = result.Options;
    // Returns a copy of the whole result with Error set, so each failing case can write `return
    // fail(...)`.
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
                                  {"motion", required_argument, nullptr, MotionOption},
                                  {"fps", required_argument, nullptr, FpsOption},
                                  {"fit", no_argument, nullptr, FitOption},
                                  {"background", required_argument, nullptr, BackgroundOption},
                                  {"scale", required_argument, nullptr, ScaleOption},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    // The commands are taken out before getopt sees the options, which would take a negative
    // motor or setting ("-1 5", which the window ignores) for an option; a negative number that
    // is an option's value (--azimuth -30) stays with its option.
    const auto takesValue = [&longOptions](const std::string& arg) {
        // The one-letter options that take a value; the word after them goes with them even if it
        // looks like a negative number or is "-".
        if (arg == "-o" || arg == "-s" || arg == "-c") return true;
        for (const option* o = longOptions; o->name != nullptr; ++o)
            if (o->has_arg == required_argument && arg == std::string("--") + o->name) return true;
        return false;
    };
    // argv[0] is kept first because getopt_long starts scanning at the second word.
    std::vector<char*> optionWords{argv[0]};
    std::vector<std::string> rest;  // MOTOR SETTING pairs, or "-" for pairs from standard input
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // After "--", every word is a command word, even if it starts with '-'.
        if (arg == "--") {
            rest.insert(rest.end(), argv + i + 1, argv + argc);
            break;
        }
        // A lone "-", an empty word, a word without a leading '-', or a negative number such as
        // "-1" are command words; any other word starting with '-' goes to getopt_long.
        if (arg == "-" || arg.empty() || arg[0] != '-' || LooksNegative(arg)) {
            rest.push_back(arg);
            continue;
        }
        optionWords.push_back(argv[i]);
        // "--azimuth -30" keeps -30 as the option's value. A value-taking option that is the last
        // word goes alone, and getopt_long reports it as ':'.
        if (takesValue(arg) && i + 1 < argc) optionWords.push_back(argv[++i]);
    }

    TOrbit orbit = WindowOrbit();
    bool orbitGiven = false, distanceGiven = false;
    // Both bounds are inclusive; callers that need a strict bound, as --distance does, check it
    // afterwards.
    const auto number = [](const char* text, double low, double high, double& value) {
        return ParseNumber(text, value) && value >= low && value <= high;
    };
    optind = 0;  // a fresh scan, also when parsed more than once in one process
    // With opterr 0 and the leading ':' in the option string, getopt_long prints nothing and
    // returns ':' for a missing value and '?' for an unknown option; the messages below are built
    // from those codes.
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
                // Azimuth is not wrapped into one turn; the ±1e6 bound only rejects absurd values.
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
                // Zero passes number() but would put the camera at the figure's middle, so it is
                // turned away here.
                if (!number(optarg, 0, MaxDistance, orbit.Distance) || orbit.Distance <= 0)
                    return fail("--distance wants a number above 0 and up to 500, not '" + value + "'");
                orbitGiven = distanceGiven = true;
                break;
            case TurntableOption:
                if (!ParseInt(value, options.TurntablePictures) || options.TurntablePictures < 1 ||
                    options.TurntablePictures > MaxTurntablePictures)
                    return fail("--turntable wants a number of pictures from 1 to " +
                                std::to_string(MaxTurntablePictures) + ", not '" + value + "'");
                // The conflict is caught whichever of the two options comes first; repeating
                // --turntable alone only replaces the count.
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
            case MotionOption: options.MotionFile = value; break;
            case FpsOption:
                if (!ParseInt(value, options.FramesPerSecond) || options.FramesPerSecond < 1 ||
                    options.FramesPerSecond > MostFramesPerSecond)
                    return fail("--fps wants a whole number of pictures a second from 1 to " +
                                std::to_string(MostFramesPerSecond) + ", not '" + value + "'");
                options.FramesPerSecondGiven = true;
                break;
            case FitOption: options.Fit = true; break;
            case BackgroundOption: {
                TBackground background{};
                if (!ParseBackground(value, background))
                    return fail("--background wants a colour as #RRGGBB or #RGB, white, black or transparent, not '" +
                                value + "'");
                options.Background = background;
                break;
            }
            case ScaleOption: {
                double metres = 0;
                if (!number(optarg, SmallestHeight, LargestHeight, metres))
                    return fail("--scale wants the figure's height in metres, from 0.001 to 1000, not '" + value + "'");
                options.HeightMetres = metres;
                break;
            }
            // Help wins over everything before it, and later words are not parsed at all.
            case 'h': options.Help = true; return result;
            // optind has already moved past the word that failed, so optind - 1 names it, for
            // example "--out" given as the last word.
            case ':': return fail(std::string(optionWords[std::size_t(optind - 1)]) + " wants a value");
            default: return fail("unknown option '" + std::string(optionWords[std::size_t(optind - 1)]) + "'");
        }
    }
    // Any of the three orbit options replaces the whole orbit, with the window's values filling in
    // those not given: "--azimuth 90" alone keeps the window's elevation and distance. With none
    // given, options.Orbit stays as it was.
    if (orbitGiven) options.Orbit = orbit;

    // Only a lone '-' switches to standard input; a '-' among pairs stays a command word and fails
    // the whole-number check below.
    if (rest.size() == 1 && rest[0] == "-") {
        if (!options.CommandFile.empty()) return fail("commands come from one input: '-' or --commands, not both");
        options.CommandFile = "-";
        rest.clear();
    }
    // An odd count is caught before any pair is parsed, so no partial command list is built.
    if (rest.size() % 2 != 0) return fail("expected pairs of MOTOR SETTING, got an odd number of values");
    for (std::size_t i = 0; i < rest.size(); i += 2) {
        TMotorSetting command;
        if (!ParseWholeNumber(rest[i], command.Motor) || !ParseWholeNumber(rest[i + 1], command.Setting))
            return fail("not a pair of whole numbers: '" + rest[i] + " " + rest[i + 1] + "'");
        // A command the window ignores or clamps is still kept and run; main prints these
        // warnings.
        if (const std::string warning = MotorCommandWarning(command.Motor, command.Setting); !warning.empty())
            result.Warnings.push_back(warning);
        options.Commands.push_back(command);
    }

    // The checks below depend on which of the two outputs were asked for.
    if (options.OutFile.empty() && options.ExportFile.empty()) return fail("nothing to write: give --out or --export");
    const bool gif = IsGifFile(options.OutFile);
    if (!options.MotionFile.empty()) {
        if (options.Sequence != TSequence::sqNone)
            return fail("--motion cannot be combined with --turntable or --each-command");
        // A motion with only --export leaves Sequence at sqNone: no pictures are drawn, and the
        // motion goes into the export alone.
        if (!options.OutFile.empty()) options.Sequence = TSequence::sqMotion;
    } else {
        // A GIF needs frames, and only a motion gives them; --fps has nothing to pace without one.
        if (gif) return fail("a .gif picture moves: it needs --motion");
        if (options.FramesPerSecondGiven) return fail("--fps needs --motion");
    }
    // A GIF was already allowed above; any other picture needs an encoder registered for its
    // lowercased extension.
    if (!options.OutFile.empty() && !gif && !HasPictureEncoder(Extension(options.OutFile)))
        return fail("--out wants a .png, .jpg or (with --motion) .gif file, not '" + options.OutFile + "'");
    if (!options.ExportFile.empty() && MeshExportFormatOf(options.ExportFile) == nullptr)
        return fail("--export wants a " + MeshExportExtensionsText() + " file, not '" + options.ExportFile + "'");
    // A GIF takes every frame into one file, so only numbered PNG or JPEG sequences need a number
    // field.
    if (options.Sequence != TSequence::sqNone && !gif) {
        if (options.OutFile.empty()) return fail("a picture sequence needs --out");
        if (!CheckSequencePattern(options.OutFile))
            return fail(std::string(options.Sequence == TSequence::sqMotion
                                        ? "a motion draws a picture a frame: --out wants a .gif file or "
                                        : "a picture sequence needs ") +
                        "one number field such as %03d in --out, not '" + options.OutFile + "'");
    }
    // Checked against FramesPerSecond whether or not --fps was given.
    if (gif && options.FramesPerSecond > MostGifFramesPerSecond)
        return fail("a GIF shows at most " + std::to_string(MostGifFramesPerSecond) + " pictures a second, not " +
                    std::to_string(options.FramesPerSecond));
    // --fit and --background only change drawn pictures, so they are turned away when nothing is
    // drawn.
    if (options.OutFile.empty() && (options.Fit || options.Background))
        return fail(std::string(options.Fit ? "--fit" : "--background") + " is about pictures: it needs --out");
    // --fit sets the distance itself, so both together would contradict each other.
    if (options.Fit && distanceGiven) return fail("--fit chooses the distance itself: leave out --distance");
    // Only "transparent" gives alpha 0; an opaque colour may go into any picture format.
    if (options.Background && (*options.Background)[3] == 0 && Extension(options.OutFile) != ".png")
        return fail("a transparent background needs a .png picture");
    // --scale only resizes the exported mesh; pictures ignore it, so it needs --export.
    if (options.HeightMetres && options.ExportFile.empty()) return fail("--scale sizes exports: it needs --export");
    return result;
}

// Printed by main for --help before any other check; it describes the defaults that WindowOrbit
// and the parse limits above enforce.
const char* const Usage =
    "Usage: kzmv507-render [OPTIONS] [MOTOR SETTING ...]\n"
    "       kzmv507-render [OPTIONS] -\n"
    "Draws the figure of the kzmv507 window as that window shows it, posed by motor commands or\n"
    "moved by a motion, into pictures (PNG, JPEG, animated GIF), and writes the posed or animated\n"
    "figure for 3D tools. Needs no display or window system: it draws with OpenGL through Mesa's\n"
    "EGL surfaceless platform.\n"
    "\n"
    "Commands are pairs of a motor (0 to 25) and a setting (0 to 255, 127 the centre), run in order\n"
    "on the figure as it stands after the window's start-up, as the window runs motor messages.\n"
    "With '-' they are read from standard input as kzmv507-motor - reads them: one or more pairs a\n"
    "line, decimal or 0x hexadecimal, '#' comments (the files of kzmv507-motor --get and of the\n"
    "panel's Save pose read as they are). A command the window ignores or takes beyond its range\n"
    "runs as the window runs it, with a warning.\n"
    "\n"
    "  -o, --out FILE        write the picture to FILE (.png, or .jpg for JPEG). A sequence (--turntable,\n"
    "                        --each-command, --motion) writes one file per picture: FILE must then\n"
    "                        hold one number field, %d or %0Nd (N 1 to 9), as in turn_%03d.png;\n"
    "                        numbers count from 0. A single picture takes FILE as it is. With\n"
    "                        --motion, FILE may be a .gif: one moving picture of every frame.\n"
    "  -s, --size WxH        picture size in pixels, each 1 to 4096 (default 408x377, the window's\n"
    "                        3D view); the banner keeps its pixel size and place, as in the window\n"
    "      --no-banner       leave out the banner (logo and name) over the top-left corner\n"
    "      --fit             move the camera along its line of sight until the whole figure fills\n"
    "                        the picture with a margin (over every picture of a sequence, so that\n"
    "                        the figure keeps its size from one to the next)\n"
    "      --background C    the colour behind the figure: #RRGGBB or #RGB (the '#' may be left\n"
    "                        out), white, black, or transparent (PNG only: the picture gets an\n"
    "                        alpha channel); default the window's blue\n"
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
    "      --motion FILE     play the motion file (as kzmv507-motor --play does, one pass of it)\n"
    "                        after the commands: --out draws its frames, --export adds it as an\n"
    "                        animation named after FILE\n"
    "      --fps N           frames a second drawn of the motion, 1 to 100 (a GIF at most 50;\n"
    "                        default 25), never more than the motion's own step rate. Frames fall\n"
    "                        at 0, 1/N, 2/N ... seconds of the pass, each showing the pose the\n"
    "                        window shows then; a motion played once adds its end\n"
    "      --export FILE     also write the figure after all commands, in the format of FILE's\n"
    "                        extension: .gltf (glTF 2.0 JSON, with FILE's name and .bin and the\n"
    "                        textures as NAME_gltf_1.png ... beside it), .glb (glTF 2.0, all in one\n"
    "                        file) or .obj (Wavefront, with NAME.mtl and the textures as\n"
    "                        NAME_obj_1.png ... beside it). Positions and normals in the scene's\n"
    "                        coordinates (y up), texture coordinates, and the figure's six materials\n"
    "                        with their pictures. glTF also carries the skeleton: a node for each\n"
    "                        bone in the pose, and the mesh skinned to them; with --motion, its\n"
    "                        animation (the face cannot move in glTF: it keeps the motion's first).\n"
    "      --scale METRES    the exported figure's height in metres, 0.001 to 1000 (default: the\n"
    "                        scene's units, about 45 of them; 1.8 suits Blender)\n"
    "      --data DIR        folder with the figure's texture and face bitmaps (default: the\n"
    "                        folder of this program, where the build and the installation put them)\n"
    "  -h, --help            show this text\n"
    "\n"
    "The same input gives the same picture bytes on the same machine. Files named by --out and\n"
    "--export (and those beside it) are created or replaced; nothing else is written.\n"
    "Exit codes: 0 written, 1 cannot draw or write (no headless OpenGL, a bitmap missing, a file\n"
    "that cannot be written), 2 bad options, commands or motion.\n";

}  // namespace kzmv::render
