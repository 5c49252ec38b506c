/*
 * Pixel checks shared by the end-to-end tests. A polling loop keeps taking screenshots until a
 * predicate accepts one. Three colour-class predicates sort pixels into background, banner and
 * panel colours. Two functions count the pixels that differ between two shots and find the centre
 * of the non-blue pixels below the banner. All of them read a shot only through TScreenshot::At,
 * so callers must keep their rectangles inside the shot.
 */
#include "tests/support/screenshot.h"

#include <algorithm>
#include <thread>

namespace kzmv::e2e {

TPollResult PollShots(const std::function<TScreenshot()>& shoot, const std::function<bool(const TScreenshot&)>& accept,
                      std::chrono::milliseconds deadline, std::chrono::milliseconds pause) {
    // The end time is fixed once. Shooting and testing come before the deadline check, so even a
    // zero deadline yields one tested shot.
    const auto end = std::chrono::steady_clock::now() + deadline;
    TPollResult result;
    for (;;) {
        result.shot = shoot();
        result.accepted = accept(result.shot);
        if (result.accepted || std::chrono::steady_clock::now() >= end) return result;
        std::this_thread::sleep_for(pause);
    }
}

bool IsBackgroundBlue(TRgb c) { return c.r < 16 && c.g < 16 && c.b > 240; }
bool IsBannerYellow(TRgb c) { return c.r > 220 && c.g > 190 && c.g < 240 && c.b < 60; }
bool IsPanelGrey(TRgb c) {
    // Grey means every channel is above 180 and the channels span fewer than 12 levels. For
    // example, (200,205,210) passes and (200,205,215) does not.
    const int low = std::min({c.r, c.g, c.b}), high = std::max({c.r, c.g, c.b});
    return low > 180 && high - low < 12;
}

int CountDifferences(const TScreenshot& a, const TScreenshot& b, int x0, int y0, int x1, int y1, int tolerance) {
    const auto level = [](std::uint8_t p, std::uint8_t q) { return p > q ? p - q : q - p; };
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const TRgb p = a.At(x, y), q = b.At(x, y);
            count += level(p.r, q.r) > tolerance || level(p.g, q.g) > tolerance || level(p.b, q.b) > tolerance ? 1 : 0;
        }
    return count;
}

TCentroid FigureBelowBanner(const TScreenshot& shot, int viewWidth, int viewHeight) {
    TCentroid c;
    for (int y = BelowBanner; y < viewHeight; ++y)
        for (int x = 0; x < viewWidth; ++x)
            if (!IsBackgroundBlue(shot.At(x, y))) {
                ++c.pixels;
                c.x += x;
                c.y += y;
            }
    // Sums become means only when some pixel was counted. With none, pixels, x and y all stay 0.
    if (c.pixels > 0) c.x /= c.pixels, c.y /= c.pixels;
    return c;
}

}  // namespace kzmv::e2e
