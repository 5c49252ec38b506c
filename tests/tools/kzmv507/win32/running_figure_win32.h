#pragma once
// The real figure program (kzmv507.exe) as another process on the Windows desktop (Wine's on
// the test run's display): reached through its window only, found by its class, its pixels
// read from the screen. Ended when the guard goes out of scope, whatever the test's outcome.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_api.h"
#include "tests/support/screenshot.h"

namespace kzmv::e2e {

using namespace std::chrono_literals;

// Runs a program with `arguments` (each quoted) and waits up to `wait` for it to end; its exit
// code, or -1 when it could not start or did not end. Its standard output goes to `output`,
// with "\n" line ends.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output = nullptr,
               std::chrono::milliseconds wait = 60s);

class TRunningFigure {
public:
    // Starts `executable` with `environment` (NAME=VALUE entries) added to this process's; waits
    // up to `startWait` for its window of class TFormKZMV507 and its first drawn frame. Check
    // Ready() afterwards.
    explicit TRunningFigure(const std::string& executable, const std::vector<std::string>& environment = {},
                            std::chrono::milliseconds startWait = 90s);
    // Closes the window, and ends the process if it does not end by itself.
    ~TRunningFigure();
    TRunningFigure(const TRunningFigure&) = delete;
    TRunningFigure& operator=(const TRunningFigure&) = delete;

    bool Ready() const { return window_ != nullptr; }
    const std::string& StartProblem() const { return startProblem_; }
    bool StillRunning() const;
    HWND Window() const { return window_; }

    // The window's client area.
    TScreenshot Shot() const;
    std::string Caption() const;

    // Takes screenshots until `accept` holds for one or the deadline passes; the last shot
    // taken either way.
    TPollResult PollShots(const std::function<bool(const TScreenshot&)>& accept,
                          std::chrono::milliseconds deadline = 10s) const;

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    std::string startProblem_;
};

}  // namespace kzmv::e2e
