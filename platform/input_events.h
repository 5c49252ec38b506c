#pragma once
// Mouse and keyboard input as the window-system layers report it to the code above them: plain
// values, shared by the forms and the viewer without either depending on the other.
#include <cstdint>
#include <initializer_list>

namespace kzmv {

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

// One notch of a mouse wheel, in the units wheel deltas are reported in.
inline constexpr int WheelNotch = 120;

// Keys by their virtual-key numbers, the numbering a Windows back-end receives as is; the
// other back-ends translate theirs. Keys without a number here arrive as vkUnknown.
using TKeyCode = std::uint16_t;
inline constexpr TKeyCode vkUnknown = 0;
inline constexpr TKeyCode vkHome = 0x24;

}  // namespace kzmv
