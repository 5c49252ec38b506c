#pragma once
// Runs a program as a child process for tests of command-line tools: arguments passed as they
// are (no shell), environment variables set or removed for the child only, text on its
// standard input, and its exit code and both outputs captured.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kzmv::testing {

struct TChildRun {
    std::string Program;
    std::vector<std::string> Arguments;
    // A value sets the variable for the child, none removes it.
    std::map<std::string, std::optional<std::string>> Environment;
    std::string Input;
    std::filesystem::path WorkingFolder;  // empty: the test's own
    std::chrono::seconds Limit{120};      // killed after this
};

struct TChildResult {
    // The exit code; -1 when the child did not exit by itself (killed by a signal or at the
    // limit), with Signal set.
    int ExitCode = -1;
    int Signal = 0;
    std::string Output;
    std::string Errors;
};

TChildResult RunChild(const TChildRun& run);

}  // namespace kzmv::testing
