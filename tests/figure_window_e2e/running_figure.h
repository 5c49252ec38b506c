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

namespace kzmv::e2e {

using namespace std::chrono_literals;

struct TRgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TRgb&) const = default;
};

// The pixels of a window's client area, row by row from the top-left corner.
struct TScreenshot {
    int width = 0;
    int height = 0;
    std::vector<TRgb> pixels;

    TRgb At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool operator==(const TScreenshot&) const = default;
    // Writes a PNG; false when it cannot be written.
    bool SavePng(const std::filesystem::path& file) const;
};

// Colour classes read off the window. The view's background is pure blue, the banner's
// name yellow, the panels a neutral light grey.
bool IsBackgroundBlue(TRgb c);
bool IsBannerYellow(TRgb c);
bool IsPanelGrey(TRgb c);

// Number of pixels inside [x0, x1) x [y0, y1) where the two shots differ.
int CountDifferences(const TScreenshot& a, const TScreenshot& b, int x0, int y0, int x1, int y1);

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
    struct TPollResult {
        bool accepted = false;
        TScreenshot shot;
    };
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
