// kzmv507-motor: sends motor commands to the running figure window.
//
//   kzmv507-motor 2 200 11 0        motor 2 to 200, then motor 11 to 0
//   kzmv507-motor -                 pairs read line by line from standard input
//
// Exit codes: 0 sent, 2 bad arguments or input, 3 no display, 4 no figure window.
#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "client/kzmv507_client.h"

namespace {

constexpr int ExitSent = 0;
constexpr int ExitBadArguments = 2;
constexpr int ExitNoDisplay = 3;
constexpr int ExitNoWindow = 4;

const char* const Usage =
    "Usage: kzmv507-motor [--wait SECONDS] [--window ID] [--display NAME] MOTOR SETTING [MOTOR SETTING ...]\n"
    "       kzmv507-motor [options] -\n"
    "Sends motor commands (motor 0..25, setting 0..255, 127 the centre) to the figure window.\n"
    "With '-', reads pairs \"MOTOR SETTING\" line by line from standard input and sends each\n"
    "line as it comes.\n"
    "  --wait SECONDS  wait up to SECONDS for the figure window to appear (default 0)\n"
    "  --window ID     send to this X window id (decimal or 0x hexadecimal) instead of searching\n"
    "  --display NAME  the X display (default: $DISPLAY)\n"
    "  --help          show this text\n"
    "Exit codes: 0 sent, 2 bad arguments or input, 3 no display, 4 no figure window.\n";

bool ParseInt32(const std::string& text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end && !text.empty();
}

bool ParseWindowId(const std::string& text, unsigned long& id) {
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(begin, end, id, hex ? 16 : 10);
    return error == std::errc() && rest == end && begin != end;
}

int Fail(int code, const std::string& message) {
    std::cerr << "kzmv507-motor: " << message << "\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Untied from C stdio, the input buffer tells how many lines wait, and waiting lines go
    // out to the display together instead of one write per command.
    std::ios::sync_with_stdio(false);
    double waitSeconds = 0;
    std::string display;
    unsigned long windowId = 0;
    const option options[] = {{"wait", required_argument, nullptr, 'w'},
                              {"window", required_argument, nullptr, 'i'},
                              {"display", required_argument, nullptr, 'd'},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    // The pairs start at the first number or "-" that is not an option's value, so that a
    // negative motor number ("-1") is taken as an argument, not as an option.
    int firstPair = 1;
    for (std::int32_t number = 0; firstPair < argc; ++firstPair) {
        const std::string arg = argv[firstPair];
        if (arg == "-" || arg == "--" || ParseInt32(arg, number)) break;
        if (arg == "--wait" || arg == "--window" || arg == "--display") ++firstPair;
    }
    if (firstPair < argc && std::string(argv[firstPair]) == "--") ++firstPair;
    const int optionCount = std::min(firstPair, argc);
    opterr = 0;
    for (int c; (c = getopt_long(optionCount, argv, "+:", options, nullptr)) != -1;) {
        switch (c) {
            case 'w': {
                std::istringstream in(optarg);
                if (!(in >> waitSeconds) || !in.eof() || waitSeconds < 0)
                    return Fail(ExitBadArguments,
                                std::string("--wait wants a number of seconds, not '") + optarg + "'");
                break;
            }
            case 'i':
                if (!ParseWindowId(optarg, windowId) || windowId == 0)
                    return Fail(ExitBadArguments, std::string("--window wants a window id, not '") + optarg + "'");
                break;
            case 'd': display = optarg; break;
            case 'h': std::cout << Usage; return ExitSent;
            case ':': return Fail(ExitBadArguments, std::string(argv[optind - 1]) + " wants a value");
            default:
                std::cerr << Usage;
                return Fail(ExitBadArguments, "unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    if (optind < optionCount) {
        std::cerr << Usage;
        return Fail(ExitBadArguments, "unexpected argument '" + std::string(argv[optind]) + "'");
    }
    const std::vector<std::string> rest(argv + optionCount, argv + argc);
    const bool fromInput = rest.size() == 1 && rest[0] == "-";
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    if (!fromInput) {
        if (rest.empty() || rest.size() % 2 != 0) {
            std::cerr << Usage;
            return Fail(ExitBadArguments, "expected pairs of MOTOR SETTING, or '-'");
        }
        for (std::size_t i = 0; i < rest.size(); i += 2) {
            std::int32_t motor = 0, setting = 0;
            if (!ParseInt32(rest[i], motor) || !ParseInt32(rest[i + 1], setting))
                return Fail(ExitBadArguments, "not a pair of whole numbers: '" + rest[i] + " " + rest[i + 1] + "'");
            pairs.emplace_back(motor, setting);
        }
    }

    kzmv507::FigureClient figure(display);
    if (!figure.Connected())
        return Fail(ExitNoDisplay, "cannot open the X display" +
                                       (display.empty() ? std::string() : " '" + display + "'") + " (is DISPLAY set?)");
    if (windowId != 0) {
        figure.UseWindow(windowId);
    } else if (!figure.FindWindow(std::chrono::milliseconds(static_cast<long long>(waitSeconds * 1000)))) {
        return Fail(ExitNoWindow,
                    std::string("no figure window (class ") + kzmv507::FigureWindowClass + ") on the display");
    }

    if (!fromInput) {
        for (const auto& [motor, setting] : pairs) figure.SendMotorCommand(motor, setting);
        figure.Flush();
        return ExitSent;
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(std::cin, line)) {
        ++lineNumber;
        std::istringstream in(line);
        std::string motorText, settingText, extra;
        if (!(in >> motorText)) continue;  // blank lines are skipped
        std::int32_t motor = 0, setting = 0;
        if (!(in >> settingText) || (in >> extra) || !ParseInt32(motorText, motor) ||
            !ParseInt32(settingText, setting)) {
            figure.Flush();
            return Fail(ExitBadArguments,
                        "line " + std::to_string(lineNumber) + ": expected MOTOR SETTING, got '" + line + "'");
        }
        figure.SendMotorCommand(motor, setting);
        // Lines that wait in the input buffer go out together; a slow stream goes line by line.
        if (std::cin.rdbuf()->in_avail() <= 0) figure.Flush();
    }
    figure.Flush();
    return ExitSent;
}
