#pragma once
// Plain values shared by the window-framework layer and the code that uses it. Nothing here
// depends on the window system underneath.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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

// The modifier keys and mouse buttons held during a mouse event.
enum class TShiftFlag : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle };
class TShiftState {
public:
    TShiftState() = default;
    TShiftState(std::initializer_list<TShiftFlag> flags) {
        for (TShiftFlag flag : flags) Include(flag);
    }
    void Include(TShiftFlag flag) { bits_ |= Bit(flag); }
    bool Contains(TShiftFlag flag) const { return (bits_ & Bit(flag)) != 0; }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TShiftState&) const = default;

private:
    static std::uint8_t Bit(TShiftFlag flag) { return std::uint8_t(1u << unsigned(flag)); }
    std::uint8_t bits_ = 0;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

}  // namespace kzmv
