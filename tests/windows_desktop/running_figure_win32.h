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

namespace kzmv::e2e {

using namespace std::chrono_literals;

struct TRgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TRgb&) const = default;
};

// The pixels of a rectangle of the screen, row by row from its top-left corner.
struct TScreenshot {
    int width = 0;
    int height = 0;
    std::vector<TRgb> pixels;

    TRgb At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    bool operator==(const TScreenshot&) const = default;
};

// Colour classes read off the window: the view's pure blue background, the banner's yellow
// name, the panels' light grey.
bool IsBackgroundBlue(TRgb c);
bool IsBannerYellow(TRgb c);
bool IsPanelGrey(TRgb c);

// Number of pixels inside [x0, x1) x [y0, y1) where the two shots differ.
int CountDifferences(const TScreenshot& a, const TScreenshot& b, int x0, int y0, int x1, int y1);

// Runs a program with `arguments` (each quoted) and waits up to `wait` for it to end; its exit
// code, or -1 when it could not start or did not end. Its standard output goes to `output`,
// with "\n" line ends.
int RunProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output = nullptr,
               std::chrono::milliseconds wait = 60s);

class TRunningFigure {
public:
    // Starts `executable`; waits up to `startWait` for its window of class TFormKZMV507 and
    // its first drawn frame. Check Ready() afterwards.
    explicit TRunningFigure(const std::string& executable, std::chrono::milliseconds startWait = 90s);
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
    struct TPollResult {
        bool accepted = false;
        TScreenshot shot;
    };
    TPollResult PollShots(const std::function<bool(const TScreenshot&)>& accept,
                          std::chrono::milliseconds deadline = 10s) const;

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    std::string startProblem_;
};

}  // namespace kzmv::e2e
