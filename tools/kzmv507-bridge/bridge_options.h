#pragma once
// What kzmv507-bridge is asked to do, read from its command line. Tested without running the
// program (tests/tools/kzmv507-bridge/bridge_options_test.cpp).
#include <string>

#include "bridge/bridge_server.h"

namespace kzmv {

struct TBridgeProgramOptions {
    TBridgeOptions Bridge;  // where to listen (resolved), the bound on clients, the idle timeout
    std::string Display;    // empty: $DISPLAY
    bool Help = false;
};

// The outcome of reading the command line: options, or the message of a bad one.
struct TBridgeParse {
    TBridgeProgramOptions Options;
    std::string Error;
};

TBridgeParse ParseBridgeOptions(int argc, char** argv);

extern const char* const BridgeUsage;

}  // namespace kzmv
