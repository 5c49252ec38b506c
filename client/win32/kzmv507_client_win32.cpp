// The client on Windows: the figure window is a top-level window of the registered class
// "TFormKZMV507", and a command is the window message itself, posted to it (PostMessage: the
// call returns at once, as an X11 send does). The window's motor state is read by sending it
// the message registered under the state's name (protocol/kzmv507_protocol.h).
#include "client/kzmv507_client.h"
#include "client/kzmv507_client_shared.h"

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

#include <cstdio>
#include <cstring>
#include <thread>

namespace kzmv507 {

namespace {

// Window handles are 32-bit values on 64-bit Windows too (so 32-bit and 64-bit programs can
// share them): an unsigned long holds one.
HWND ToHandle(unsigned long id) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(id)); }
unsigned long ToId(HWND window) { return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(window)); }

bool HasFigureClass(HWND window) {
    char name[sizeof FigureWindowClass + 1] = {};
    return GetClassNameA(window, name, int(sizeof name)) > 0 && std::strcmp(name, FigureWindowClass) == 0;
}

std::string Utf8Of(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string TitleOf(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return Utf8Of(text);
}

// Shown windows only: a figure window made and abandoned before the real one was shown would
// take commands and lose them.
BOOL CALLBACK CollectFigureWindow(HWND window, LPARAM found) {
    if (HasFigureClass(window) && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// How long a read of the state may wait for a window that does not answer.
constexpr UINT StateReadTimeoutMs = 2000;

}  // namespace

// Windows has no display to open: every program of the desktop reaches the window.
struct FigureClient::Connection {
    UINT stateMessage = 0;
};

FigureClient::FigureClient(const std::string&)
    : connection_(std::make_unique<Connection>(Connection{RegisterWindowMessageA(MotorStateProperty)})) {}

FigureClient::~FigureClient() = default;

std::vector<FigureWindowInfo> FigureClient::FigureWindows() {
    std::vector<HWND> found;
    EnumWindows(CollectFigureWindow, reinterpret_cast<LPARAM>(&found));
    std::vector<FigureWindowInfo> windows;
    for (HWND window : found) {
        FigureWindowInfo info;
        info.Id = ToId(window);
        info.Title = TitleOf(window);
        DWORD processId = 0;
        if (GetWindowThreadProcessId(window, &processId) != 0) info.ProcessId = long(processId);
        windows.push_back(std::move(info));
    }
    return windows;
}

bool FigureClient::UseWindow(unsigned long windowId) {
    window_ = 0;
    if (windowId == 0 || !IsWindow(ToHandle(windowId))) {
        Fail(ClientError::NoWindow, "window " + WindowIdText(windowId) + " does not exist");
        return false;
    }
    window_ = windowId;
    Fail(ClientError::Ok, {});
    return true;
}

bool FigureClient::IsFigureWindow() { return window_ != 0 && HasFigureClass(ToHandle(window_)); }

bool FigureClient::SendMessage(std::int32_t number, std::int32_t param1, std::int32_t param2) {
    if (window_ == 0 || error_ == ClientError::WindowGone) return false;
    // The parameters travel sign-extended; the window reads them back as 32-bit values.
    if (PostMessageW(ToHandle(window_), UINT(number), WPARAM(std::intptr_t(param1)), LPARAM(param2)) != FALSE)
        return true;
    if (!IsWindow(ToHandle(window_))) return WindowWasReportedGone(), false;
    return false;
}

bool FigureClient::WindowWasReportedGone() {
    if (error_ == ClientError::WindowGone) return true;
    Fail(ClientError::WindowGone, "window " + WindowIdText(window_) + " has disappeared: commands were lost");
    return true;
}

// Posted messages are in the window's queue already; a window gone since loses them.
bool FigureClient::Flush() {
    if (window_ == 0) return false;
    if (!IsWindow(ToHandle(window_))) WindowWasReportedGone();
    return error_ != ClientError::WindowGone;
}

bool FigureClient::Sync() { return Flush(); }

std::optional<MotorState> FigureClient::GetMotorState() {
    if (window_ == 0) return std::nullopt;
    const HWND window = ToHandle(window_);
    // One value a message; the count of handled messages read before and after tells a read
    // that straddled a new publication, which is read again.
    const auto read = [&](WPARAM index, std::int32_t& value) {
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, connection_->stateMessage, index, 0, SMTO_ABORTIFHUNG, StateReadTimeoutMs,
                                &result) == 0)
            return false;
        value = static_cast<std::int32_t>(result);
        return true;
    };
    for (;;) {
        std::int32_t length = 0, handledBefore = 0, handledAfter = 0;
        MotorState state;
        bool answered = read(PublishedLengthQuery, length);
        if (answered && length == MotorStateLength) {
            answered = read(MotorStateHandledSlot, handledBefore);
            for (int motor = 0; answered && motor < MotorStateMotors; ++motor)
                answered = read(WPARAM(motor), state.Settings[std::size_t(motor)]);
            answered = answered && read(MotorStateHandledSlot, handledAfter);
        }
        if (!answered && !IsWindow(window)) {
            WindowWasReportedGone();
            return std::nullopt;
        }
        if (!answered || length != MotorStateLength) {
            Fail(ClientError::NoState, "window " + WindowIdText(window_) + " publishes no motor state");
            return std::nullopt;
        }
        if (handledBefore == handledAfter) {
            state.Handled = static_cast<std::uint32_t>(handledAfter);
            return state;
        }
    }
}

// The window tells no one of a new publication: the state is read every few milliseconds.
bool FigureClient::WaitUntilHandled(std::uint32_t handled, std::chrono::milliseconds timeout) {
    if (window_ == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::optional<MotorState> state = GetMotorState();
        if (!state) return false;
        if (HasReached(state->Handled, handled)) return true;
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail(ClientError::TimedOut, NotHandledInTimeText(window_, state->Handled, handled));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string NoFigureWindowText() {
    return std::string("no figure window (class ") + FigureWindowClass + ") on the desktop";
}

}  // namespace kzmv507
