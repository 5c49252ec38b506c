#pragma once
// How a controlling program reaches the figure window: shared by the window and the client,
// with no dependency of its own.
//
// The window is found by its window class (its caption changes every second). A command is a
// window message: a number and two 32-bit parameters. On X11 it travels as a ClientMessage of
// format 32 sent to the window, whose message type is the atom WindowMessageAtom and whose
// data.l[] holds the message number, the first and the second parameter, then two zeros.
//
// The window tells what it has received through a property on its top-level window (an X
// property of type INTEGER, format 32, on X11): MotorStateLength 32-bit values, for motors
// 0..25 the last setting received (MotorSettingNotSet before the first), then the number of
// motor messages handled since start-up, every motor number counted, as an unsigned 32-bit
// count that wraps. It is rewritten at most once per frame-clock step, so that a stream of
// commands costs no X traffic of its own, and after the last command of a burst.
//
// On Windows the message is the window message itself (number, wParam, lParam), posted or sent;
// a sent one returns 0. The state is read with the window message registered under the name
// MotorStateProperty (RegisterWindowMessage), sent to the window: with wParam
// PublishedLengthQuery it answers the number of values (0 from a window that publishes none),
// with wParam i below that number the value i, sign-extended.
#include <cstdint>
#include <limits>

namespace kzmv507 {

// The window class of the figure window (WM_CLASS on X11, the registered class on Windows).
inline constexpr char FigureWindowClass[] = "TFormKZMV507";

// A motor command: first parameter the motor (0..25), second its setting (0..255).
inline constexpr std::int32_t MotorCommandMessage = 0x1401;

// The ClientMessage that carries a window message on X11.
inline constexpr char WindowMessageAtom[] = "_WINDOW_MESSAGE";
inline constexpr int WindowMessageFormat = 32;
inline constexpr int MessageNumberSlot = 0;
inline constexpr int FirstParameterSlot = 1;
inline constexpr int SecondParameterSlot = 2;

// The live state of the figure window.
inline constexpr char MotorStateProperty[] = "_KZMV507_MOTOR_STATE";
inline constexpr int MotorStateMotors = 26;
inline constexpr int MotorStateHandledSlot = MotorStateMotors;
inline constexpr int MotorStateLength = MotorStateMotors + 1;
// A motor that no command has reached since start-up. A command that sends this very setting
// reads as not set.
inline constexpr std::int32_t MotorSettingNotSet = std::numeric_limits<std::int32_t>::min();

// Counts of handled messages run on past 2^32: `handled` has reached `target` when it lies less
// than half the range beyond it.
constexpr bool HasReached(std::uint32_t handled, std::uint32_t target) {
    return static_cast<std::int32_t>(handled - target) >= 0;
}

// The wParam that asks a Windows window how many values it publishes under a name.
inline constexpr std::uintptr_t PublishedLengthQuery = std::numeric_limits<std::uintptr_t>::max();

}  // namespace kzmv507
