/*
 * Reads the command line into TMotorOptions in two stages: a first pass finds where the motor
 * pairs begin, so getopt_long only sees the arguments before them, then each option goes through
 * TakeOption and the whole through CheckCombination. What remains is either a lone '-', which asks
 * for pairs on standard input, or an even run of whole numbers read as motor and setting. The
 * first problem stops parsing and comes back as the message in TMotorParse::Error; help stops it
 * at once with no error.
 */
#include "tools/kzmv507-motor/motor_options.h"

#include <getopt.h>

#include <charconv>
#include <sstream>
#include <string_view>

namespace kzmv {

namespace {

// Accepts 'forever' as PlayForever, otherwise a whole number from 1 to MostPasses; `passes` is
// written only on success.
bool ParsePasses(const std::string& text, int& passes) {
    // The comma expression stores PlayForever and then yields true.
    if (text == "forever") return passes = PlayForever, true;
    std::int32_t n = 0;
    if (!ParseWholeNumber(text, n) || n < 1 || n > MostPasses) return false;
    passes = n;
    return true;
}

bool ParseWindowId(const std::string& text, unsigned long& id) {
    // A leading 0x or 0X selects base 16, anything else is decimal: '0x1F' and '31' both give 31.
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(begin, end, id, hex ? 16 : 10);
    // The whole text must be digits of that base: '12ab' fails on `rest`, a bare '0x' fails on the
    // empty range, and a value too large for unsigned long fails with result_out_of_range.
    return error == std::errc() && rest == end && begin != end;
}

// The number must fill the whole text and not be negative: '1.5' and '2e1' pass, '1.5s' fails the
// eof test, '-1' fails the sign test.
bool ParseSeconds(const char* text, double& seconds) {
    std::istringstream in(text);
    return (in >> seconds) && in.eof() && seconds >= 0;
}

// The options: each a long name, whether it takes a value, and what it sets.
enum TOptionId : int {
    // Ids start at 1000, above every character code, so none can meet the short option 'h' or the
    // ':' and '?' that getopt_long returns.
    WaitOption = 1000,
    WindowOption,
    DisplayOption,
    SyncOption,
    SyncTimeoutOption,
    GetOption,
    ListOption,
    ListWindowsOption,
    QuietOption,
    PlayOption,
    LoopOption,
    SpeedOption,
    OnStopOption,
    RecordOption,
};
// The table getopt_long scans, ended by the entry with a null name; TakesValue walks it too, so an
// option added here is also skipped correctly when the pairs are located.
const option LongOptions[] = {{"wait", required_argument, nullptr, WaitOption},
                              {"window", required_argument, nullptr, WindowOption},
                              {"display", required_argument, nullptr, DisplayOption},
                              {"sync", no_argument, nullptr, SyncOption},
                              {"sync-timeout", required_argument, nullptr, SyncTimeoutOption},
                              {"get", no_argument, nullptr, GetOption},
                              {"list", no_argument, nullptr, ListOption},
                              {"list-windows", no_argument, nullptr, ListWindowsOption},
                              {"quiet", no_argument, nullptr, QuietOption},
                              {"play", required_argument, nullptr, PlayOption},
                              {"loop", required_argument, nullptr, LoopOption},
                              {"speed", required_argument, nullptr, SpeedOption},
                              {"on-stop", required_argument, nullptr, OnStopOption},
                              {"record", required_argument, nullptr, RecordOption},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};

// True only for an exact '--name' of an option with a separate value, so the pair search skips
// that value; '--wait=5' carries its value inside and is not matched.
bool TakesValue(const std::string& arg) {
    for (const option* o = LongOptions; o->name != nullptr; ++o)
        if (o->has_arg == required_argument && arg == std::string("--") + o->name) return true;
    return false;
}

// One option and its value into `options`; the message of a bad value, or empty.
std::string TakeOption(int id, const char* value, TMotorOptions& options) {
    // Messages quote `text`, which is empty when no value came.
    const std::string text = value != nullptr ? value : "";
    switch (id) {
        case WaitOption:
            if (!ParseSeconds(value, options.WaitSeconds))
                return "--wait wants a number of seconds, not '" + text + "'";
            break;
        case SyncTimeoutOption:
            if (!ParseSeconds(value, options.SyncSeconds))
                return "--sync-timeout wants a number of seconds, not '" + text + "'";
            break;
        case WindowOption:
            // 0 is refused, as 0 is the value WindowId keeps when --window is not given.
            if (!ParseWindowId(text, options.WindowId) || options.WindowId == 0)
                return "--window wants a window id, not '" + text + "'";
            break;
        case DisplayOption: options.Display = text; break;
        case SyncOption: options.Sync = true; break;
        case GetOption: options.Get = true; break;
        case ListOption: options.List = true; break;
        case ListWindowsOption: options.ListWindows = true; break;
        case QuietOption: options.Quiet = true; break;
        case PlayOption: options.PlayFile = text; break;
        case RecordOption: options.RecordFile = text; break;
        case LoopOption: {
            // A plain int for ParsePasses, whose reference cannot bind to the optional Passes.
            int passes = 1;
            if (!ParsePasses(text, passes))
                return "--loop wants a number of passes from 1 to 1000000 or 'forever', not '" + text + "'";
            options.Passes = passes;
            break;
        }
        case OnStopOption:
            if (text != "start-up" && text != "keep") return "--on-stop wants 'start-up' or 'keep', not '" + text + "'";
            // Only the two words pass the check above, so anything but 'keep' here is 'start-up'.
            options.OnStop = text == "keep" ? TOnStop::Keep : TOnStop::StartUp;
            break;
        case SpeedOption: {
            TSpeed speed;
            if (!ParseSpeed(text, speed)) return "--speed wants a factor from 0.001 to 1000, not '" + text + "'";
            options.Speed = speed;
            break;
        }
    }
    return {};
}

// The combinations of what was asked that make sense; the message of one that does not.
std::string CheckCombination(const TMotorOptions& options, const std::vector<std::string>& rest) {
    const bool playing = !options.PlayFile.empty(), recording = !options.RecordFile.empty();
    if (options.List && !rest.empty()) return "--list takes no pairs";
    if ((playing || recording) && !rest.empty())
        return std::string(playing ? "--play" : "--record") + " takes no pairs";
    if (playing && recording) return "--play and --record go one at a time";
    // Passes, Speed and OnStop are optionals, so this tests whether they were given at all:
    // '--loop 1' without --play is refused as well.
    if ((options.Passes || options.Speed || options.OnStop) && !playing)
        return "--loop, --speed and --on-stop go with --play";
    return {};
}

}  // namespace

TMotorParse ParseMotorOptions(int argc, char** argv) {
    TMotorParse result;
    TMotorOptions& options = result.Options;
    // Each failure hands back the options read so far together with the message.
    const auto fail = [&result](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    // The pairs start at the first number or "-" that is not an option's value, so that a
    // negative motor number ("-1") is taken as an argument, not as an option.
    int firstPair = 1;
    // For 'kzmv507-motor --wait 2 -1 100': '--wait' takes a value so '2' is skipped, then '-1'
    // parses as a whole number and the pairs start there, at index 3.
    for (std::int32_t number = 0; firstPair < argc; ++firstPair) {
        const std::string arg = argv[firstPair];
        if (arg == "-" || arg == "--" || ParseWholeNumber(arg, number)) break;
        if (TakesValue(arg)) ++firstPair;
    }
    // A '--' stays on the options' side: getopt_long takes it as the end of the options, and the
    // pairs begin after it.
    if (firstPair < argc && std::string(argv[firstPair]) == "--") ++firstPair;
    // The min matters when an option wanting a value comes last: for 'kzmv507-motor --wait',
    // firstPair ends at 3 with argc 2, and getopt_long then reports the missing value.
    const int optionCount = std::min(firstPair, argc);
    optind = 0;  // a fresh scan, also when parsed more than once in one process
    // Keeps getopt_long from printing its own messages; the ':' and '?' results below produce them
    // instead.
    opterr = 0;
    // '+' stops at the first non-option instead of reordering argv, and the ':' after it makes a
    // missing value return ':' rather than '?'.
    for (int c; (c = getopt_long(optionCount, argv, "+:h", LongOptions, nullptr)) != -1;) {
        if (c == 'h') {
            options.Help = true;
            return result;
        }
        // argv[optind - 1] is the option just read, as getopt_long has moved optind past it.
        if (c == ':') return fail(std::string(argv[optind - 1]) + " wants a value");
        if (c == '?') return fail("unknown option '" + std::string(argv[optind - 1]) + "'");
        if (std::string problem = TakeOption(c, optarg, options); !problem.empty()) return fail(problem);
    }
    // getopt_long stopped at a non-option word before the pairs, such as 'play' where '--play' was
    // meant.
    if (optind < optionCount) return fail("unexpected argument '" + std::string(argv[optind]) + "'");

    const std::vector<std::string> rest(argv + optionCount, argv + argc);
    if (std::string problem = CheckCombination(options, rest); !problem.empty()) return fail(problem);
    // Checked after CheckCombination, so '--play FILE -' has already been refused.
    if (rest.size() == 1 && rest[0] == "-") {
        options.FromInput = true;
        return result;
    }
    const bool pairsWanted =
        !options.List && !options.Get && !options.ListWindows && options.PlayFile.empty() && options.RecordFile.empty();
    // An odd count fails in every mode, while an empty one fails only when no other action was
    // asked for.
    if ((rest.empty() && pairsWanted) || rest.size() % 2 != 0) return fail("expected pairs of MOTOR SETTING, or '-'");
    for (std::size_t i = 0; i < rest.size(); i += 2) {
        TMotorSetting pair;
        // Only whole numbers are required here; motors and settings out of range pass, as the
        // usage text says they are sent with a warning.
        if (!ParseWholeNumber(rest[i], pair.Motor) || !ParseWholeNumber(rest[i + 1], pair.Setting))
            return fail("not a pair of whole numbers: '" + rest[i] + " " + rest[i + 1] + "'");
        options.Pairs.push_back(pair);
    }
    return result;
}

// The #ifdef picks the --window and --display lines for the platform inside the one string
// literal.
const char* const MotorUsage =
    "Usage: kzmv507-motor [options] MOTOR SETTING [MOTOR SETTING ...]\n"
    "       kzmv507-motor [options] -\n"
    "       kzmv507-motor [options] --play FILE [--loop N|forever] [--speed X] [--on-stop start-up|keep]\n"
    "       kzmv507-motor [options] --record FILE\n"
    "       kzmv507-motor --list | --list-windows | --get\n"
    "Sends motor commands (motor 0..25, setting 0..255, 127 the centre) to the figure window.\n"
    "With '-', reads \"MOTOR SETTING\" pairs (one or more a line, lines of at most 4096 bytes) from\n"
    "standard input and sends each line as it comes; blank lines and text after '#' are skipped.\n"
    "Numbers may be written in decimal or as 0x hexadecimal. Motors outside 0..25 or without a\n"
    "channel and settings outside 0..255 are sent (the window defines what they do) with a warning.\n"
    "  --wait SECONDS          wait up to SECONDS for the figure window to appear (default 0)\n"
#ifdef _WIN32
    "  --window ID             send to this window handle (decimal or 0x hexadecimal); needed\n"
    "                          when several figure windows are open\n"
    "  --display NAME          ignored: every program on the desktop reaches the window\n"
#else
    "  --window ID             send to this X window id (decimal or 0x hexadecimal); needed when\n"
    "                          several figure windows are open\n"
    "  --display NAME          the X display (default: $DISPLAY)\n"
#endif
    "  --sync                  after sending, wait until the window has handled every command\n"
    "  --sync-timeout SECONDS  how long --sync waits (default 10)\n"
    "  --play FILE             play a motion file in real time (Ctrl-C stops it)\n"
    "  --loop N                play it N times (1..1000000) or 'forever' instead of its own loop\n"
    "  --speed X               play it X times as fast (0.001..1000, e.g. 0.5 or 2)\n"
    "  --on-stop start-up|keep what Ctrl-C leaves: the start-up pose, or the pose reached\n"
    "                          (default keep)\n"
    "  --record FILE           follow what the window receives from other programs and write it\n"
    "                          to FILE as a motion when Ctrl-C ends the recording\n"
    "  --get                   print the settings the window last received and the number of\n"
    "                          motor messages it handled, as lines this program reads back with '-'\n"
    "  --list                  print what each motor does\n"
    "  --list-windows          print the figure windows on the display\n"
    "  --quiet                 no warnings\n"
    "  -h, --help              show this text\n"
    "Exit codes: 0 done, 2 bad arguments or input, 3 no display, 4 no figure window (none, several\n"
    "without --window, or gone), 5 --sync timed out, 6 the window publishes no motor state (--get,\n"
    "--record), 130 a motion stopped by Ctrl-C.\n";

}  // namespace kzmv
