#pragma once
// A hand-made bitmap file whose pixels the texture tests know.
#include <cstdint>
#include <vector>

namespace kzmv::smd_test {

// A 2 x 2 Windows bitmap, 24 bits a pixel, rows stored bottom first and padded to 4 bytes:
// bottom row red, green; top row blue, white.
inline std::vector<char> TinyBitmap() {
    // clang-format off
    std::vector<unsigned char> bytes = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                        // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0,  // info header
        0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 255, 0, 255, 0, 0, 0,        // bottom row: red, green (B G R), padding
        255, 0, 0, 255, 255, 255, 0, 0,    // top row: blue, white, padding
    };
    // clang-format on
    return {bytes.begin(), bytes.end()};
}

// Its pixels as a texture holds them: RGBA, bottom row first.
// clang-format off
inline const std::vector<std::uint8_t> TinyBitmapRgba = {255, 0, 0, 255, 0, 255, 0, 255,
                                                          0, 0, 255, 255, 255, 255, 255, 255};
// clang-format on

}  // namespace kzmv::smd_test
