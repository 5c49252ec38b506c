#pragma once
// Runs a program as a child process for tests of command-line tools: arguments passed as they
// are (no shell), environment variables set or removed for the child only, text on its
// standard input, and its exit code and both outputs captured; or one left running in the
// background to be signalled, such as a program that runs until Ctrl-C.
#include <sys/types.h>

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

// A program running beside the test with the test's environment, its standard error written to
// a file; killed when the guard goes if it has not ended.
class TBackgroundChild {
public:
    TBackgroundChild(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& errorFile);
    ~TBackgroundChild();
    TBackgroundChild(const TBackgroundChild&) = delete;
    TBackgroundChild& operator=(const TBackgroundChild&) = delete;

    bool Started() const { return pid_ > 0; }
    // Waits until its standard error holds `text`; false when `limit` passed first.
    bool WaitForErrors(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30));
    void Signal(int number);
    // Waits for it to end; its exit code, or -1 when it was ended by a signal or `limit` passed.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    std::string Errors() const;

private:
    pid_t pid_ = -1;
    std::filesystem::path errorFile_;
};

}  // namespace kzmv::testing
