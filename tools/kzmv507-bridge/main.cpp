// kzmv507-bridge: poses the figure for programs on other machines or in other languages. It
// listens on TCP and UDP for lines of motor commands (the syntax of `kzmv507-motor -`, several
// pairs a line, and motions in play blocks: bridge_session.h) and forwards them to the figure
// window on this display (on Windows, the figure window of this desktop).
//
// Exit codes: 0 stopped (SIGINT, SIGTERM), 2 bad arguments, 3 no display, 6 cannot listen.
#include <csignal>
#include <iostream>
#include <string>

#include "bridge/bridge_server.h"
#include "tools/kzmv507-bridge/bridge_options.h"
#include "tools/kzmv507-bridge/client_figure_link.h"

namespace {

constexpr int ExitStopped = 0;
constexpr int ExitBadArguments = 2;
constexpr int ExitNoDisplay = 3;
constexpr int ExitCannotListen = 6;

kzmv::TBridgeServer* RunningServer = nullptr;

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
    action.sa_handler = StopOnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

int Fail(int code, const std::string& message) {
    std::cerr << "kzmv507-bridge: " << message << "\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const kzmv::TBridgeParse parsed = kzmv::ParseBridgeOptions(argc, argv);
    if (!parsed.Error.empty()) {
        Fail(ExitBadArguments, parsed.Error);
        std::cerr << "Try 'kzmv507-bridge --help' for more information.\n";
        return ExitBadArguments;
    }
    const kzmv::TBridgeProgramOptions& options = parsed.Options;
    if (options.Help) {
        std::cout << kzmv::BridgeUsage;
        return ExitStopped;
    }

    kzmv507::FigureClient client(options.Display);
    if (!client.Connected())
        return Fail(ExitNoDisplay, "cannot open the X display" +
                                       (options.Display.empty() ? std::string() : " '" + options.Display + "'") +
                                       " (is DISPLAY set?)");
    kzmv::TClientFigureLink link(client, std::cerr);
    try {
        kzmv::TBridgeServer server(options.Bridge, link, std::cerr);
        if (!server.Address().IsLoopback())
            std::cerr << "kzmv507-bridge: warning: " << server.Address().Text()
                      << " is not a loopback address: anyone who can reach it can pose the figure\n";
        RunningServer = &server;
        StopOnSignals();
        std::cout << "kzmv507-bridge: listening on " << server.Address().Text() << " (TCP and UDP)" << std::endl;
        if (!link.Ready())
            std::cerr << "kzmv507-bridge: " << link.Problem() << " yet; looking again as commands come\n";
        server.Serve();
        RunningServer = nullptr;
    } catch (const kzmv::EBridgeSocket& e) {
        return Fail(ExitCannotListen, e.Message());
    }
    return ExitStopped;
}
