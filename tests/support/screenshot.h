#pragma once
// Screenshots of the figure window as the end-to-end tests read them (Linux's and Windows'):
// the pixels, the colour classes of the window's parts, and how many pixels two shots differ in.
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace kzmv::e2e {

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

// Takes screenshots with `shoot`, `pause` apart, until `accept` holds for one or `deadline`
// passes; the last shot taken either way.
struct TPollResult {
    bool accepted = false;
    TScreenshot shot;
};
TPollResult PollShots(const std::function<TScreenshot()>& shoot, const std::function<bool(const TScreenshot&)>& accept,
                      std::chrono::milliseconds deadline, std::chrono::milliseconds pause);

// Colour classes read off the window: the view's pure blue background, the banner's yellow
// name, the panels' light grey.
bool IsBackgroundBlue(TRgb c);
bool IsBannerYellow(TRgb c);
bool IsPanelGrey(TRgb c);

// Number of pixels inside [x0, x1) x [y0, y1) where the two shots differ by more than
// `tolerance` levels in a colour.
int CountDifferences(const TScreenshot& a, const TScreenshot& b, int x0, int y0, int x1, int y1, int tolerance = 0);

// Below the banner (y 2..130) of the view, everything that is not blue is the figure.
constexpr int BelowBanner = 132;

struct TCentroid {
    int pixels = 0;
    double x = 0, y = 0;
};

// The figure's pixels below the banner of a view of `viewWidth` x `viewHeight` at the shot's
// top-left corner, and their centre.
TCentroid FigureBelowBanner(const TScreenshot& shot, int viewWidth, int viewHeight);

}  // namespace kzmv::e2e
