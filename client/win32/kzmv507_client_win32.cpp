// The client on Windows: the figure window is the top-level window of the registered class
// "TFormKZMV507", and a command is the window message itself, posted to it (PostMessage: the
// call returns at once, as an X11 send does).
#include "client/kzmv507_client.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// The header's names are ours; windows.h's macros of the same names would rename them.
#undef FindWindow
#undef SendMessage

#include <cstdint>
#include <thread>

namespace kzmv507 {

namespace {

// Window handles are 32-bit values on 64-bit Windows too (so 32-bit and 64-bit programs can
// share them): an unsigned long holds one.
HWND ToHandle(unsigned long id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
unsigned long ToId(HWND window) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)); }

}  // namespace

// Windows has no display to open: every program of the desktop reaches the window.
struct FigureClient::Connection {};

FigureClient::FigureClient(const std::string&) : connection_(std::make_unique<Connection>()) {}

FigureClient::~FigureClient() = default;

bool FigureClient::Connected() const { return connection_ != nullptr; }

bool FigureClient::FindWindow(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        window_ = ToId(FindWindowA(FigureWindowClass, nullptr));
        if (window_ != 0 || std::chrono::steady_clock::now() >= deadline) return window_ != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool FigureClient::SendMessage(std::int32_t number, std::int32_t param1, std::int32_t param2) {
    if (window_ == 0) return false;
    // The parameters travel sign-extended; the window reads them back as 32-bit values.
    return PostMessageW(ToHandle(window_), UINT(number), WPARAM(std::intptr_t(param1)), LPARAM(param2)) != FALSE;
}

// Posted messages are in the window's queue already.
void FigureClient::Flush() {}

}  // namespace kzmv507
