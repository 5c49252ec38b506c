// kzmv507-bridge: poses the figure for programs on other machines or in other languages. It
// listens on TCP and UDP for lines of motor commands (the syntax of `kzmv507-motor -`, several
// pairs a line, and motions in play blocks: bridge_session.h) and forwards them to the figure
// window on this display (on Windows, the figure window of this desktop).
//
// Exit codes: 0 stopped (SIGINT, SIGTERM), 2 bad arguments, 3 no display, 6 cannot listen.
#include <getopt.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bridge/bridge_server.h"
#include "bridge/client_figure_link.h"

namespace {

// These values match the exit codes listed in Usage.
constexpr int ExitStopped = 0;
constexpr int ExitBadArguments = 2;
constexpr int ExitNoDisplay = 3;
constexpr int ExitCannotListen = 6;

const char* const Usage =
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

// Set only while the server object lives, so a signal before or after that finds null and does
// nothing.
kzmv::TBridgeServer* RunningServer = nullptr;

// Given to the C signal functions, hence the C linkage.
extern "C" void StopOnSignal(int) {
    if (RunningServer != nullptr) RunningServer->Stop();
}

// Windows' C library turns Ctrl-C into SIGINT, handled on a thread of its own: Stop() is safe
// there too.
void StopOnSignals() {
#ifdef _WIN32
    std::signal(SIGINT, StopOnSignal);
    std::signal(SIGTERM, StopOnSignal);
#else
    struct sigaction action {};
    // An empty mask blocks no other signal while the handler runs. The flags stay zero.
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

// Returns the code so that a caller can write `return Fail(...)`.
int Fail(int code, const std::string& message) {
    std::cerr << "kzmv507-bridge: " << message << "\n";
    return code;
}

int BadUse(const std::string& message) {
    Fail(ExitBadArguments, message);
    std::cerr << "Try 'kzmv507-bridge --help' for more information.\n";
    return ExitBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
    // The default goes through the same parsing as a value the user gives.
    std::string listen = std::string(kzmv::DefaultBridgeAddress) + ":" + std::to_string(kzmv::DefaultBridgePort);
    std::string display;
    int mostClients = kzmv::DefaultMostClients;
    kzmv::TSessionLimits limits;
    // The long-only options are numbered from 1000, so no short option character can collide with
    // them. 'h' is the only short option.
    enum { ListenOption = 1000, MaxClientsOption, IdleTimeoutOption, DisplayOption };
    const option options[] = {{"listen", required_argument, nullptr, ListenOption},
                              {"max-clients", required_argument, nullptr, MaxClientsOption},
                              {"idle-timeout", required_argument, nullptr, IdleTimeoutOption},
                              {"display", required_argument, nullptr, DisplayOption},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    // opterr = 0 silences getopt's own messages. The leading ':' in ":h" makes a missing value
    // return ':' rather than '?', so each case gets its own message below.
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
        switch (c) {
            case ListenOption: listen = optarg; break;
            case MaxClientsOption: {
                std::int32_t n = 0;
                // "0", "1001" and text such as "4x" are all refused.
                if (!kzmv::ParseWholeNumber(optarg, n) || n < 1 || n > 1000)
                    return BadUse(std::string("--max-clients wants a number from 1 to 1000, not '") + optarg + "'");
                mostClients = n;
                break;
            }
            case IdleTimeoutOption: {
                std::int32_t seconds = 0;
                // 0 is allowed and means never idle out, matching TSessionLimits.
                if (!kzmv::ParseWholeNumber(optarg, seconds) || seconds < 0 || seconds > 86400)
                    return BadUse(std::string("--idle-timeout wants a number of seconds from 0 to 86400, not '") +
                                  optarg + "'");
                limits.IdleTimeout = std::chrono::seconds(seconds);
                break;
            }
            case DisplayOption: display = optarg; break;
            case 'h': std::cout << Usage; return ExitStopped;
            // getopt has already moved optind past the option, so optind - 1 names it.
            case ':': return BadUse(std::string(argv[optind - 1]) + " wants a value");
            default: return BadUse("unknown option '" + std::string(argv[optind - 1]) + "'");
        }
    }
    if (optind < argc) return BadUse("unexpected argument '" + std::string(argv[optind]) + "'");

    kzmv::TBridgeOptions bridgeOptions;
    try {
        // The address is checked before the display is opened, so a bad --listen exits with 2 even
        // without a display.
        bridgeOptions.Listen = kzmv::ResolveListenAddress(listen);
    } catch (const kzmv::EListenAddress& e) {
        return BadUse(e.Message());
    }
    bridgeOptions.MostClients = mostClients;
    bridgeOptions.Limits = limits;

    kzmv507::FigureClient client(display);
    // A missing display ends the program with 3 before any socket is opened.
    if (!client.Connected())
        return Fail(ExitNoDisplay, "cannot open the X display" +
                                       (display.empty() ? std::string() : " '" + display + "'") + " (is DISPLAY set?)");
    kzmv::TClientFigureLink link(client, std::cerr);
    try {
        kzmv::TBridgeServer server(bridgeOptions, link, std::cerr);
        // Only a warning: the bridge listens on the address anyway.
        if (!server.Address().IsLoopback())
            std::cerr << "kzmv507-bridge: warning: " << server.Address().Text()
                      << " is not a loopback address: anyone who can reach it can pose the figure\n";
        // The pointer is set before the handlers are installed, so any signal they catch finds the
        // server.
        RunningServer = &server;
        StopOnSignals();
        std::cout << "kzmv507-bridge: listening on " << server.Address().Text() << " (TCP and UDP)" << std::endl;
        // No window yet is not fatal: Ready searches again as commands come.
        if (!link.Ready())
            std::cerr << "kzmv507-bridge: " << link.Problem() << " yet; looking again as commands come\n";
        server.Serve();
        // Cleared before the server is destroyed at the end of the block, so a late signal does
        // not reach a dead object.
        RunningServer = nullptr;
    } catch (const kzmv::EBridgeSocket& e) {
        return Fail(ExitCannotListen, e.Message());
    }
    return ExitStopped;
}
