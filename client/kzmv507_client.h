#pragma once
// Sending motor commands to a running figure window from another program, and reading what
// the window has received.
//
// The figure window is found on the X display by its window class "TFormKZMV507" (its
// caption changes every second, so the class is the stable way to find it). Each command is
// an X11 ClientMessage of format 32 whose message type is the atom "_WINDOW_MESSAGE", with
// the message number in data.l[0] and the two parameters in data.l[1] and data.l[2]. The
// window publishes the last setting of each motor and the number of motor messages it has
// handled as the property "_KZMV507_MOTOR_STATE" of its window (protocol/kzmv507_protocol.h).
//
//   kzmv507::FigureClient figure;                   // the display named by $DISPLAY
//   if (figure.Connected() && figure.FindWindow(std::chrono::seconds(5))) {
//       const auto before = figure.GetMotorState();  // none from a window that publishes none
//       figure.SendMotorCommand(2, 200);             // turn the right arm along its length
//       if (!figure.Flush()) std::cerr << figure.ErrorText() << "\n";
//       if (before) figure.WaitUntilHandled(before->Handled + 1, std::chrono::seconds(5));
//   }
//
// Failures are reported, never hidden: a call that fails returns false (or none) and leaves
// LastError() and ErrorText() saying why. X errors are caught only while a call of this class
// talks to the X server, and only those of its own connection; the program's own X error
// handler is put back when the call returns and receives every other error.
//
// On Windows (win32/) the window is the top-level window of that registered class, a command
// is the window message itself, posted, and the state is read with the window message
// registered under the state's name; there is no display to open.
//
// No Qt, only Xlib (user32 on Windows). Not thread-safe: use one client per thread, and none while another thread
// changes the process's X error handler.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/kzmv507_protocol.h"

namespace kzmv507 {

enum class ClientError {
    Ok,
    NoDisplay,   // the display could not be opened
    NoWindow,    // no figure window was found, or the window given does not exist
    WindowGone,  // the window disappeared: commands sent to it were lost
    NoState,     // the window publishes no motor state
    TimedOut,    // the window did not handle the commands in time
};

// What the figure window has received, as it last published it.
struct MotorState {
    // Per motor 0..25 the last setting received, MotorSettingNotSet before the first.
    std::array<std::int32_t, MotorStateMotors> Settings{};
    // Motor messages handled since the window started, every motor number counted; wraps at 2^32.
    std::uint32_t Handled = 0;
};

// A figure window on the display.
struct FigureWindowInfo {
    unsigned long Id = 0;
    std::string Title;    // its caption (the frame rate once it runs)
    long ProcessId = -1;  // as the window tells it (_NET_WM_PID), -1 when it does not
};

class FigureClient {
public:
    // Opens the display; an empty name means $DISPLAY. Check Connected() afterwards.
    explicit FigureClient(const std::string& displayName = {});
    // Sends what is still queued; a failure then goes unreported: call Flush() or Sync() first.
    ~FigureClient();
    FigureClient(const FigureClient&) = delete;
    FigureClient& operator=(const FigureClient&) = delete;

    bool Connected() const;

    // Every figure window on the display that is shown or managed, in the order of the window tree.
    std::vector<FigureWindowInfo> FigureWindows();
    // Looks for a figure window, again and again until `wait` has passed, and uses the first
    // one found; true when found. Several windows: see FigureWindows().
    bool FindWindow(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Sends to the window with this id instead of searching; false (NoWindow) when no such
    // window exists.
    bool UseWindow(unsigned long windowId);
    unsigned long Window() const { return window_; }
    // True when the window in use carries the figure window's class.
    bool IsFigureWindow();

    // Queues any message number with its two parameters; false when there is no display or
    // window, or when the window is known to be gone. Messages go out with Flush.
    bool SendMessage(std::int32_t number, std::int32_t param1, std::int32_t param2);
    bool SendMotorCommand(std::int32_t motor, std::int32_t setting) {
        return SendMessage(MotorCommandMessage, motor, setting);
    }
    // Sends what is queued without waiting for the server; false when the server has already
    // reported that the window is gone (an error can arrive after the Flush that sent the
    // command: Sync reports every one).
    bool Flush();
    // Sends what is queued and waits until the server has taken it; false when any message
    // since the last check failed to reach the window (WindowGone).
    bool Sync();

    // The window's published motor state; none when there is no window or it publishes none.
    std::optional<MotorState> GetMotorState();
    // Waits until the window's count of handled messages has reached `handled` (counting on
    // from wraps), reading it each time the window publishes it; false when `timeout` passes
    // first (TimedOut), the window publishes no state (NoState) or disappears (WindowGone).
    bool WaitUntilHandled(std::uint32_t handled, std::chrono::milliseconds timeout);

    ClientError LastError() const { return error_; }
    // A sentence for the user that names the window; empty without an error.
    const std::string& ErrorText() const { return errorText_; }

private:
    struct Connection;
    void Fail(ClientError error, std::string text);
    bool WindowWasReportedGone();

    std::unique_ptr<Connection> connection_;
    unsigned long window_ = 0;
    ClientError error_ = ClientError::Ok;
    std::string errorText_;
};

// "0x1a00003": how window ids are written to the user.
std::string WindowIdText(unsigned long windowId);

// "no figure window (class TFormKZMV507) on the display" ("... on the desktop" on Windows): what
// the client says when no window of the figure's class is there.
std::string NoFigureWindowText();

}  // namespace kzmv507
