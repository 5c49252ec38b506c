/*
 * Builds one smaller mipmap level by averaging 2x2 blocks of RGBA texels; the texture code calls
 * it level after level down to 1x1.
 */
#include "platform/scene/mipmap_levels.h"

#include <algorithm>
#include <cstddef>

namespace kzmv {

namespace {

// Rounds half up: 200 and 51 give (200 + 51 + 1) >> 1 = 126.
int RoundedAverage(int a, int b) { return (a + b + 1) >> 1; }

}  // namespace

TTextureImage HalvedLevel(const TTextureImage& level) {
    TTextureImage half;
    half.Width = std::max(1, level.Width / 2);
    half.Height = std::max(1, level.Height / 2);
    half.Rgba.resize(std::size_t(half.Width) * half.Height * 4);
    const auto texel = [&](int x, int y) {
        return level.Rgba.data() +
               (std::size_t(std::min(y, level.Height - 1)) * level.Width + std::min(x, level.Width - 1)) * 4;
    };
    std::uint8_t* out = half.Rgba.data();
    for (int y = 0; y < half.Height; ++y) {
        for (int x = 0; x < half.Width; ++x) {
            const std::uint8_t* a = texel(2 * x, 2 * y);
            const std::uint8_t* b = texel(2 * x + 1, 2 * y);
            const std::uint8_t* c = texel(2 * x, 2 * y + 1);
            const std::uint8_t* d = texel(2 * x + 1, 2 * y + 1);
            for (int channel = 0; channel < 4; ++channel, ++out)
                *out = static_cast<std::uint8_t>(
                    RoundedAverage(RoundedAverage(a[channel], b[channel]), RoundedAverage(c[channel], d[channel])));
        }
    }
    return half;
}

}  // namespace kzmv
