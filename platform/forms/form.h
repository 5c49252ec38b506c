#pragma once
// A top-level window. Its components are made inside it (usually as members of a derived
// form class); the application runs OnCreate once they all exist.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "platform/forms/controls.h"

namespace kzmv {

class TForm : public TWinControl {
public:
    using TMessageHandler = std::function<void(std::int32_t param1, std::int32_t param2)>;

    // `windowClassName` is the class part of the window's class; the instance part is the
    // application's title. The window starts in the system's button-face colour.
    explicit TForm(std::string windowClassName);
    ~TForm() override;

    void SetCaption(const std::string& caption);
    std::string Caption() const;
    const std::string& WindowClassName() const { return windowClassName_; }

    // Position of the window's outer top-left corner and its outer size, frame included. The
    // client area is what that outer size leaves with Windows' standard frame
    // (standard_frame.h) on every system, whatever frame the window system really draws; the
    // outer size read back is the client size with that frame.
    void SetBounds(int left, int top, int width, int height);
    int Width() const;
    int Height() const;

    void Show();
    void Close();
    bool Showing() const;

    // Run once by the application after the form and its components are made.
    std::function<void()> OnCreate;
    // Called when the window is closed.
    std::function<void()> OnClose;
    // A key pressed while the window is active and no control in it took the key.
    std::function<void(TKeyCode key, TShiftState shift)> OnKeyDown;

    // Publishes 32-bit integers under `name` on the window, where other programs on the desktop
    // can read them (on X11 a property of type INTEGER, format 32, on the top-level window);
    // each call replaces the previous values. The values stay while the window exists.
    void PublishIntegers(const std::string& name, std::span<const std::int32_t> values);

    // A window message with this number sent to the form goes to `handler`; numbers without
    // a handler are ignored. An empty handler removes the number.
    void SetMessageHandler(int messageNumber, TMessageHandler handler);
    // Runs the handler of `messageNumber`, if any (guarded). The native message filter calls it.
    void DispatchMessage(int messageNumber, std::int32_t param1, std::int32_t param2);

private:
    struct NativeState;
    std::string windowClassName_;
    std::map<int, TMessageHandler> messageHandlers_;
    std::unique_ptr<NativeState> native_;
};

}  // namespace kzmv
