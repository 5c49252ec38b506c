#pragma once
// How a controlling program reaches the figure window: shared by the window and the client,
// with no dependency of its own.
//
// The window is found by its window class (its caption changes every second). A command is a
// window message: a number and two 32-bit parameters. On X11 it travels as a ClientMessage of
// format 32 sent to the window, whose message type is the atom WindowMessageAtom and whose
// data.l[] holds the message number, the first and the second parameter, then two zeros.
#include <cstdint>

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

}  // namespace kzmv507
