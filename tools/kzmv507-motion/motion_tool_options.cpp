/*
 * Reads kzmv507-motion's command line into TMotionToolOptions. Options may stand anywhere among
 * the words; the first bad one stops the parse with its message in Error. Help returns at once,
 * before the words are checked. Only after every argument is read are the command, the file and
 * the steps-only options checked. TakeOption turns one option's value into Passes or Speed.
 */
#include "tools/kzmv507-motion/motion_tool_options.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace kzmv {

namespace {

// Words are matched exactly, so "Check" is an unknown command.
constexpr std::array<std::pair<std::string_view, TMotionCommand>, 4> Commands = {{
    {"check", TMotionCommand::Check},
    {"info", TMotionCommand::Info},
    {"steps", TMotionCommand::Steps},
    {"mirror", TMotionCommand::Mirror},
}};

// One option with its value into `options`; the message of a bad value, or empty.
std::string TakeOption(std::string_view name, const std::string& value, TMotionToolOptions& options) {
    // Only --loop and --speed reach here, since the parse rejects other names first, so any other
    // name is --speed.
    if (name == "--loop") {
        std::int32_t passes = 0;
        if (value == "forever")
            options.Passes = PlayForever;
        else if (ParseWholeNumber(value, passes) && passes >= 1 && passes <= MostPasses)
            options.Passes = passes;
        else
            return "--loop wants a number of passes from 1 to 1000000 or 'forever', not '" + value + "'";
        return {};
    }
    TSpeed speed;
    // ParseSpeed alone decides which factors pass; the message only describes them.
    if (!ParseSpeed(value, speed)) return "--speed wants a factor from 0.001 to 1000, not '" + value + "'";
    options.Speed = speed;
    return {};
}

}  // namespace

TMotionToolParse ParseMotionToolOptions(int argc, char** argv) {
    TMotionToolParse result;
    TMotionToolOptions& options = result.Options;
    // Stores the message and returns the result, so each bad case is a single return; what was
    // parsed so far stays in Options, and the caller checks Error first.
    const auto fail = [&result](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    std::vector<std::string> words;  // the command and the file
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" and anything not starting with '-' are words, so "-" can name a file; after
        // "--", so can "-x".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            words.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help ends the parse, so "check --help" shows the help, but "--bad --help" fails at
        // "--bad" first.
        if (arg == "-h" || arg == "--help") {
            options.Help = true;
            return result;
        }
        // "--loop=3" splits into "--loop" and "3", and "--loop=" gives an empty value; with no
        // '=', the next argument is the value even if it begins with '-', so "--speed -2" reaches
        // ParseSpeed with "-2".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (name != "--loop" && name != "--speed") return fail("unknown option '" + name + "'");
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 == argc) return fail(name + " wants a value");
            value = argv[++i];
        }
        // A repeated option overwrites the earlier one: "--loop 2 --loop 5" leaves 5.
        if (std::string problem = TakeOption(name, value, options); !problem.empty()) return fail(problem);
    }
    if (words.empty()) return fail("expected a command: check, info, steps or mirror");
    bool known = false;
    // There is no break, but the four names differ, so at most one matches.
    for (const auto& [word, command] : Commands)
        if (words[0] == word) {
            options.Command = command;
            known = true;
        }
    if (!known) return fail("unknown command '" + words[0] + "': expected check, info, steps or mirror");
    if (words.size() < 2) return fail("'" + words[0] + "' wants a motion file");
    // Only the first extra word is named.
    if (words.size() > 2) return fail("unexpected argument '" + words[2] + "'");
    options.File = words[1];
    // Checked once the command is known, so "info a.motion --loop 2" fails here, not while the
    // options are read.
    if ((options.Passes || options.Speed) && options.Command != TMotionCommand::Steps)
        return fail("--loop and --speed go with 'steps'");
    return result;
}

// Printed by main for -h or --help.
const char* const MotionToolUsage =
    "Usage: kzmv507-motion check FILE\n"
    "       kzmv507-motion info FILE\n"
    "       kzmv507-motion steps FILE [--loop N|forever] [--speed X]\n"
    "       kzmv507-motion mirror FILE\n"
    "Reads a motion file of the figure (README: \"Motions\") without a window.\n"
    "  check   say whether it reads, or its first fault as kzmv507-motor --play says it\n"
    "  info    its length, keys, rate, loop, ease, named poses and the motors it moves, each with\n"
    "          its lowest and highest setting\n"
    "  steps   the steps a player sends, one a line: TIME_MS MOTOR SETTING [MOTOR SETTING ...],\n"
    "          the time from the start in milliseconds (three decimals where it falls between\n"
    "          two); the same file always gives the same lines\n"
    "  mirror  the motion mirrored (left and right swapped, as a mirror shows it: see\n"
    "          kzmv507-motor --list for each motor's rule), on standard output; the comments and\n"
    "          other lines stay as written\n"
    "  --loop N   steps: N passes (1..1000000) instead of the motion's own loop; a motion that\n"
    "             loops forever wants one\n"
    "  --speed X  steps: played X times as fast (0.001..1000)\n"
    "  -h, --help show this text\n"
    "Exit codes: 0 done, 2 bad arguments or a motion with a fault.\n";

}  // namespace kzmv
