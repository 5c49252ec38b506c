#include "platform/forms/application.h"

#include <algorithm>
#include <clocale>
#include <tuple>
#include <vector>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "platform/forms/win32/win32_bridge.h"

// After windows.h:
#include <commctrl.h>

#include "platform/pictures/picture_codecs.h"

namespace kzmv {
namespace {

void Dispatch(MSG& message) {
    RouteWheelToWindowUnderMouse(message);
    RouteFormKey(message);
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

// The Win32 application keeps its state in the thread's message queue and the hidden message
// window; there is nothing of its own to hold.
struct TApplication::NativeState {};

// Every Windows desktop shows windows.
std::string TApplication::WindowSystemProblem() { return {}; }

TApplication::TApplication(std::string title) : title_(std::move(title)) {
    Assert(instance_ == nullptr);
    native_ = std::make_unique<NativeState>();
    // Our printf and strtod stay locale-free (model text); numbers shown to the user go
    // through the user's locale (user_numbers).
    std::setlocale(LC_NUMERIC, "C");
    // The spin edit's arrows are a common control.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);
    // Pictures (image controls, textures, the banner) are read with the Windows Imaging Component.
    RegisterPictureCodecs();
    instance_ = this;
}

TApplication::~TApplication() {
    forms_.clear();
    instance_ = nullptr;
}

void TApplication::Run() {
    TForm* main = MainForm();
    if (main == nullptr) return;
    main->Show();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::ProcessMessages() {
    // What waits at the call runs; what its handlers post meanwhile (a clock step posts the
    // next) waits for the next run, so the call returns however often a callback posts itself.
    const WPARAM marker = PostQueueMarker();
    MSG message;
    while (!QueueMarkerReached(marker) && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop that runs the application ends on it: it goes back for that loop.
            PostQuitMessage(int(message.wParam));
            return;
        }
        Dispatch(message);
    }
    // Windows hands out input, painting and timer ticks only while no posted message waits, and
    // a loop that always finds one posted (the clock's) would never see them: they run here. A
    // timer or a paint that comes round again (a tick slower than its interval) ends the run.
    constexpr UINT NotPosted = PM_REMOVE | ((QS_SENDMESSAGE | QS_INPUT | QS_PAINT | QS_TIMER) << 16);
    std::vector<std::tuple<HWND, UINT, WPARAM>> recurring;
    while (PeekMessageW(&message, nullptr, 0, 0, NotPosted)) {
        Dispatch(message);
        if (message.message != WM_TIMER && message.message != WM_PAINT) continue;
        const std::tuple<HWND, UINT, WPARAM> source{message.hwnd, message.message, message.wParam};
        if (std::find(recurring.begin(), recurring.end(), source) != recurring.end()) return;
        recurring.push_back(source);
    }
}

void TApplication::Post(std::function<void()> callback) {
    PostCallback([callback = std::move(callback)] { Guard(callback); });
}

void TApplication::ShowErrorBox(const std::string& message) {
    MessageBoxW(GetActiveWindow(), Utf8ToWide(message).c_str(), Utf8ToWide(title_).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace kzmv
