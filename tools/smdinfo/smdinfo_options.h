#pragma once
// What smdinfo is asked to do, read from its command line. Tested without running the program
// (tests/tools/smdinfo/smdinfo_options_test.cpp).
#include <optional>
#include <string>
#include <vector>

namespace kzmv {

struct TSmdInfoOptions {
    bool Help = false;
    bool Json = false;
    std::optional<std::string> WriteTo;
    std::vector<std::string> Files;
};

// The outcome of reading the command line: options, or the message of a bad one.
struct TSmdInfoParse {
    TSmdInfoOptions Options;
    std::string Error;
};

TSmdInfoParse ParseSmdInfoOptions(int argc, char** argv);

extern const char* const SmdInfoUsage;

}  // namespace kzmv
