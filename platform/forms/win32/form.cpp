#include "platform/forms/form.h"

#include <vector>

#include "platform/forms/application.h"
#include "platform/forms/standard_frame.h"
#include "platform/forms/win32/win32_bridge.h"
#include "protocol/kzmv507_protocol.h"

namespace kzmv {

// The form's window procedure hook. Other programs find the window by its class name (the
// form's WindowClassName, registered as a window class of its own) and post or send it
// window messages; a number with a handler is dispatched (a sent one returns 0), every other
// message goes on to the default handling. Published integers are answered to the message
// registered under their name (kzmv507_protocol.h): a window property cannot be read from
// another process, a sent message can.
struct TForm::NativeState {
    // By the message registered for their name.
    std::map<UINT, std::vector<std::int32_t>> published;

    static std::optional<LRESULT> OnMessage(TForm& form, UINT message, WPARAM wParam, LPARAM lParam) {
        if (const auto found = form.native_->published.find(message); found != form.native_->published.end()) {
            const std::vector<std::int32_t>& values = found->second;
            if (wParam == kzmv507::PublishedLengthQuery) return LRESULT(values.size());
            return wParam < values.size() ? LRESULT(values[wParam]) : 0;
        }
        if (form.messageHandlers_.contains(int(message))) {
            // The parameters are 32-bit values, as the senders' were.
            form.DispatchMessage(int(message), std::int32_t(wParam), std::int32_t(lParam));
            return 0;
        }
        if (message == WM_CLOSE) {
            // Closing hides the form, which lives on with the application; the main form's
            // closing ends the message loop.
            if (form.OnClose) TApplication::Guard(form.OnClose);
            ShowWindow(WindowOf(form), SW_HIDE);
            if (TApplication::Instance().MainForm() == &form) TApplication::Instance().Terminate();
            return 0;
        }
        return std::nullopt;
    }
};

namespace {

std::unique_ptr<TWidgetLink> MakeFormWindow(const std::string& windowClassName) {
    const std::wstring className = Utf8ToWide(windowClassName);
    RegisterFormWindowClass(className);
    auto link = std::make_unique<TWidgetLink>();
    CreateLinkedWindow(*link, className.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr);
    return link;
}

}  // namespace

TForm::TForm(std::string windowClassName)
    : TWinControl(nullptr, MakeFormWindow(windowClassName)),
      windowClassName_(std::move(windowClassName)),
      native_(std::make_unique<NativeState>()) {
    SetColor(clBtnFace);
    Link().onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return NativeState::OnMessage(*this, message, wParam, lParam);
    };
    Link().onFormKey = [this](TKeyCode key, TShiftState shift) {
        if (OnKeyDown) TApplication::Guard([&] { OnKeyDown(key, shift); });
    };
}

TForm::~TForm() {
    Link().onMessage = nullptr;
    Link().onFormKey = nullptr;
}

void TForm::SetCaption(const std::string& caption) { SetWindowTextW(WindowOf(*this), Utf8ToWide(caption).c_str()); }

std::string TForm::Caption() const {
    HWND window = WindowOf(*this);
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return WideToUtf8(text);
}

// The client area is what the outer size leaves with the standard frame; the window gets the
// outer size this system's own frame needs around that client area (the same where the system
// draws the standard frame, larger where its frame is thicker).
void TForm::SetBounds(int left, int top, int width, int height) {
    HWND window = WindowOf(*this);
    RECT bounds{0, 0, std::max(width - TStandardFrame::Width, 0), std::max(height - TStandardFrame::Height, 0)};
    AdjustWindowRectEx(&bounds, DWORD(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    MoveWindow(window, left, top, int(bounds.right - bounds.left), int(bounds.bottom - bounds.top), TRUE);
}

int TForm::Width() const {
    RECT bounds{};
    GetWindowRect(WindowOf(*this), &bounds);
    return int(bounds.right - bounds.left);
}

int TForm::Height() const {
    RECT bounds{};
    GetWindowRect(WindowOf(*this), &bounds);
    return int(bounds.bottom - bounds.top);
}

void TForm::Show() {
    ShowWindow(WindowOf(*this), SW_SHOW);
    UpdateWindow(WindowOf(*this));
}

void TForm::Close() { SendMessageW(WindowOf(*this), WM_CLOSE, 0, 0); }
bool TForm::Showing() const { return IsWindowVisible(WindowOf(*this)) != FALSE; }

void TForm::PublishIntegers(const std::string& name, std::span<const std::int32_t> values) {
    const UINT message = RegisterWindowMessageW(Utf8ToWide(name).c_str());
    if (message != 0) native_->published[message].assign(values.begin(), values.end());
}

}  // namespace kzmv
