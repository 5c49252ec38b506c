#pragma once
// Plain values shared by the window-framework layer and the code that uses it. Nothing here
// depends on the window system underneath.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_events.h"

namespace kzmv {

// 0x00BBGGRR for a plain colour; values with the top byte 0xFF name a colour of the system's
// theme (the low byte says which), resolved when it is applied.
using TColor = std::uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clBtnFace = 0xFF00000F;

// A pixel rectangle; Right and Bottom are excluded.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};

// Height < 0: the character height in pixels without the internal leading (-13 reads as 13
// pixels); height > 0 is taken as the same pixel size, the nearest the font system offers.
struct TFont {
    std::string Name;
    int Height = 0;
    bool Bold = false;
};

// Where a control sits in its parent. Aligned controls are laid out in the order top, bottom,
// left, right, client, each taking its strip from what the ones before left.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Tightly packed 8-bit RGB pixels, three bytes a pixel, rows in the order asked for.
enum class TRowOrder { TopRowFirst, BottomRowFirst };
struct TRgbPixels {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Bytes;
};

}  // namespace kzmv
