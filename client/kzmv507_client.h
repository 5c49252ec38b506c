#pragma once
// Sending motor commands to a running figure window from another program.
//
// The figure window is found on the X display by its window class "TFormKZMV507" (its
// caption changes every second, so the class is the stable way to find it). Each command is
// an X11 ClientMessage of format 32 whose message type is the atom "_WINDOW_MESSAGE", with
// the message number in data.l[0] and the two parameters in data.l[1] and data.l[2].
//
//   kzmv507::FigureClient figure;               // the display named by $DISPLAY
//   if (figure.Connected() && figure.FindWindow(std::chrono::seconds(5)))
//       figure.SendMotorCommand(2, 200);        // turn the right shoulder
//
// No Qt, only Xlib. Not thread-safe: use one client per thread. Opening a client installs an
// Xlib error handler that ignores errors, so that a window closing between the search and a
// send does not end the calling program.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/kzmv507_protocol.h"

namespace kzmv507 {

class FigureClient {
public:
    // Opens the display; an empty name means $DISPLAY. Check Connected() afterwards.
    explicit FigureClient(const std::string& displayName = {});
    ~FigureClient();
    FigureClient(const FigureClient&) = delete;
    FigureClient& operator=(const FigureClient&) = delete;

    bool Connected() const;

    // Looks for the figure window, again and again until `wait` has passed; true when found.
    bool FindWindow(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Sends to the window with this id instead of searching.
    void UseWindow(unsigned long windowId) { window_ = windowId; }
    unsigned long Window() const { return window_; }

    // Sends any message number with its two parameters; false when there is no display or
    // window. Messages are queued by Xlib: Flush sends them on (the destructor flushes too).
    bool SendMessage(std::int32_t number, std::int32_t param1, std::int32_t param2);
    bool SendMotorCommand(std::int32_t motor, std::int32_t setting) {
        return SendMessage(MotorCommandMessage, motor, setting);
    }
    void Flush();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    unsigned long window_ = 0;
};

}  // namespace kzmv507
