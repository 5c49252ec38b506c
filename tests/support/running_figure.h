#pragma once
// The real figure program as another process on the test's display: started from a temporary
// working folder, reached through its window only (pixels, caption, motor messages), and ended
// when the guard goes out of scope, whatever the test's outcome.
#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/screenshot.h"

namespace kzmv::e2e {

using namespace std::chrono_literals;

// Writes a PNG of the shot; false when it cannot be written.
bool SavePng(const TScreenshot& shot, const std::filesystem::path& file);

class TRunningFigure {
public:
    // Starts `executable` in a fresh temporary folder with the C locale; waits up to
    // `startWait` for its window and its first drawn frame. Check Ready() afterwards.
    TRunningFigure(const std::filesystem::path& executable, std::chrono::milliseconds startWait = 15s);
    // Ends the program (terminate, then kill) and removes the temporary folder.
    ~TRunningFigure();
    TRunningFigure(const TRunningFigure&) = delete;
    TRunningFigure& operator=(const TRunningFigure&) = delete;

    bool Ready() const { return window_ != 0; }
    // Why the start failed, for the test's message.
    const std::string& StartProblem() const { return startProblem_; }
    bool StillRunning();
    const std::filesystem::path& WorkingFolder() const { return workingFolder_; }
    unsigned long Window() const { return window_; }

    TScreenshot Shot();
    // The window's caption: _NET_WM_NAME when set, otherwise WM_NAME.
    std::string Caption();
    // Shown top-level windows besides the figure's, such as a message box.
    int OtherShownWindows();
    bool SendMotorCommands(const std::vector<std::pair<std::int32_t, std::int32_t>>& commands);

    // Takes screenshots until `accept` holds for one or the deadline passes; the last shot
    // taken either way.
    TPollResult PollShots(const std::function<bool(const TScreenshot&)>& accept,
                          std::chrono::milliseconds deadline = 10s);

private:
    struct TX;
    std::unique_ptr<TX> x_;
    pid_t pid_ = -1;
    std::filesystem::path workingFolder_;
    unsigned long window_ = 0;
    std::string startProblem_;
};

// Where the screenshots of the tests are kept for a person to look at.
std::filesystem::path ArtefactPath(const std::string& name);

}  // namespace kzmv::e2e
