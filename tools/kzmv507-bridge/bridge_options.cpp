/*
 * Parses the bridge's command line into a TBridgeParse. getopt_long walks the long options; each
 * value is range-checked as it is read. The listen address is resolved only after all options and
 * leftover arguments have passed. Any failure returns at once with Error set, and --help returns
 * at once with Help set, leaving the remaining options unread.
 */
#include "tools/kzmv507-bridge/bridge_options.h"

#include <getopt.h>

namespace kzmv {

namespace {

// Values start at 1000 so the long-only options can never equal a short option character or the
// ':' and '?' codes that getopt_long returns.
enum TOptionId : int { ListenOption = 1000, MaxClientsOption, IdleTimeoutOption, DisplayOption };
const option LongOptions[] = {{"listen", required_argument, nullptr, ListenOption},
                              {"max-clients", required_argument, nullptr, MaxClientsOption},
                              {"idle-timeout", required_argument, nullptr, IdleTimeoutOption},
                              {"display", required_argument, nullptr, DisplayOption},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};

}  // namespace

TBridgeParse ParseBridgeOptions(int argc, char** argv) {
    TBridgeParse result;
    TBridgeProgramOptions& options = result.Options;
    // Returns the result by value with the message stored, so each check can end parsing in one
    // return statement.
    const auto fail = [&result](std::string message) {
        result.Error = std::move(message);
        return result;
    };
    std::string listen = std::string(DefaultBridgeAddress) + ":" + std::to_string(DefaultBridgePort);
    optind = 0;  // a fresh scan, also when parsed more than once in one process
    // Stops getopt from printing its own messages, so every error reaches the caller through
    // Error.
    opterr = 0;
    // The leading ':' makes a missing option value come back as ':' instead of '?', so the two
    // cases get separate messages.
    for (int c; (c = getopt_long(argc, argv, ":h", LongOptions, nullptr)) != -1;) {
        // optarg is null for --help, which takes no value; the empty string keeps value usable
        // either way.
        const std::string value = optarg != nullptr ? optarg : "";
        std::int32_t number = 0;
        switch (c) {
            // Only stored here; a later --listen replaces an earlier one, and the text is checked
            // after the loop.
            case ListenOption: listen = value; break;
            case MaxClientsOption:
                if (!ParseWholeNumber(value, number) || number < 1 || number > 1000)
                    return fail("--max-clients wants a number from 1 to 1000, not '" + value + "'");
                options.Bridge.MostClients = number;
                break;
            case IdleTimeoutOption:
                if (!ParseWholeNumber(value, number) || number < 0 || number > 86400)
                    return fail("--idle-timeout wants a number of seconds from 0 to 86400, not '" + value + "'");
                // 0 is accepted; the usage text gives it the meaning "never".
                options.Bridge.Limits.IdleTimeout = std::chrono::seconds(number);
                break;
            case DisplayOption: options.Display = value; break;
            // Returns before the listen address is resolved, so --help succeeds even alongside a
            // bad --listen.
            case 'h': options.Help = true; return result;
            // After a missing value, optind has already moved past the option, so argv[optind - 1]
            // is the option word that lacked it.
            case ':': return fail(std::string(argv[optind - 1]) + " wants a value");
            default: return fail("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    // Any argument getopt_long left unconsumed is an error; only the first one is named.
    if (optind < argc) return fail("unexpected argument '" + std::string(argv[optind]) + "'");
    try {
        options.Bridge.Listen = ResolveListenAddress(listen);
    } catch (const EListenAddress& e) {
        return fail(e.Message());
    }
    return result;
}

const char* const BridgeUsage =
    "Usage: kzmv507-bridge [--listen ADDRESS:PORT] [--max-clients N] [--idle-timeout SECONDS]\n"
    "                      [--display NAME]\n"
    "Forwards motor commands from the network to the figure window on this display.\n"
    "Each line holds MOTOR SETTING pairs (as `kzmv507-motor -` reads them: several pairs a line,\n"
    "decimal or 0x numbers, '#' comments). Over TCP every line gets a reply, \"ok N\" (N commands\n"
    "sent) or \"error: ...\"; UDP datagrams of such lines get none. Over TCP a line \"play [loop\n"
    "N|forever] [speed X]\", the lines of a motion file and a line \"end\" play the motion; \"get\"\n"
    "answers the window's settings and \"sync\" answers once the window has handled every command.\n"
    "  --listen ADDRESS:PORT  where to listen, TCP and UDP (default 127.0.0.1:15507; port 0\n"
    "                         picks a free one). Any address other than loopback lets\n"
    "                         everyone who can reach it pose the figure.\n"
    "  --max-clients N        TCP clients served at a time (default 16); more wait their turn\n"
    "  --idle-timeout SECONDS close a TCP client that sends nothing and reads nothing for this\n"
    "                         long, with a reply saying so (default 60; 0: never). A client\n"
    "                         waiting for a free place is turned away after as long.\n"
    "  --display NAME         the X display (default: $DISPLAY)\n"
    "  -h, --help             show this text\n"
    "Exit codes: 0 stopped by SIGINT or SIGTERM, 2 bad arguments, 3 no display, 6 cannot listen.\n";

}  // namespace kzmv
