#pragma once
// A top-level window. Its components are made inside it (usually as members of a derived
// form class); the application runs OnCreate once they all exist.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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

    // Position of the window's outer top-left corner and its outer size, frame included as far
    // as the window system has told its frame size.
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
    int designWidth_ = 0;
    int designHeight_ = 0;
};

}  // namespace kzmv
