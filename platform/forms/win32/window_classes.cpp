// Our own window classes, the fonts of the controls, and the links between windows and controls.
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "core/exceptions.h"
#include "platform/forms/application.h"
#include "platform/forms/controls.h"
#include "platform/forms/win32/win32_bridge.h"

// After windows.h:
#include <commctrl.h>
#include <windowsx.h>

namespace kzmv {

const wchar_t* const LayerWindowClass = L"KzmvLayerWindow";

namespace {

HBRUSH BackgroundOf(const TWidgetLink& link) {
    return link.background != nullptr ? link.background : GetSysColorBrush(COLOR_BTNFACE);
}

// Runs one of the link's hooks; nothing thrown may cross into the system's code.
template <class Hook>
void RunHook(const Hook& hook) {
    TApplication::Guard([&] { hook(); });
}

LRESULT CALLBACK LayerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* link = static_cast<TWidgetLink*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        link->window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link));
    }
    TWidgetLink* link = LinkOf(window);
    if (link == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (link->onMessage) {
        std::optional<LRESULT> result;
        RunHook([&] { result = link->onMessage(message, wParam, lParam); });
        if (result) return *result;
    }
    switch (message) {
        case WM_ERASEBKGND: {
            RECT area;
            GetClientRect(window, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, BackgroundOf(*link));
            return 1;
        }
        case WM_SIZE:
            if (link->onResize) RunHook(link->onResize);
            return 0;
        case WM_COMMAND:
            // A control's notification comes to its parent; the control's link takes it.
            if (TWidgetLink* child = LinkOf(reinterpret_cast<HWND>(lParam)); child != nullptr && child->onCommand) {
                const WORD code = HIWORD(wParam);
                RunHook([&] { child->onCommand(code); });
            }
            return 0;
        case WM_CTLCOLORSTATIC: {
            // Labels and check boxes show the background of the container they sit in.
            auto* dc = reinterpret_cast<HDC>(wParam);
            SetBkMode(dc, TRANSPARENT);
            LOGBRUSH brush{};
            GetObjectW(BackgroundOf(*link), sizeof brush, &brush);
            SetBkColor(dc, brush.lbColor);
            return reinterpret_cast<LRESULT>(BackgroundOf(*link));
        }
        case WM_NCDESTROY:
            link->window = nullptr;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterLayerClass(const wchar_t* name) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = LayerWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = name;
    Assert(RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
}

using TFontKey = std::tuple<std::string, int, bool>;

// One font handle per distinct font, kept for the process (a form uses a handful).
HFONT FontHandle(const TFont& font) {
    static std::map<TFontKey, HFONT> fonts;
    const TFontKey key{font.Name, font.Height, font.Bold};
    if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
    LOGFONTW description{};
    // A negative height is the character height without the internal leading, as asked.
    description.lfHeight = font.Height > 0 ? -font.Height : font.Height;
    description.lfWeight = font.Bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = Utf8ToWide(font.Name).substr(0, LF_FACESIZE - 1);
    face.copy(description.lfFaceName, face.size());
    HFONT handle = CreateFontIndirectW(&description);
    if (handle == nullptr) handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    fonts.emplace(key, handle);
    return handle;
}

}  // namespace

TWidgetLink::~TWidgetLink() {
    if (window != nullptr) DestroyWindow(window);
    if (background != nullptr) DeleteObject(background);
}

HWND WindowOf(const TControl& control) { return control.Link().window; }

TWidgetLink* LinkOf(HWND window) {
    return window != nullptr ? reinterpret_cast<TWidgetLink*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

COLORREF ToColorRef(TColor color) {
    if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(int(color & 0xFF));
    return COLORREF(color & 0xFFFFFF);  // both are 0x00BBGGRR
}

void RegisterFormWindowClass(const std::wstring& className) {
    static std::set<std::wstring> registered;
    if (registered.insert(className).second) RegisterLayerClass(className.c_str());
}

HWND CreateLinkedWindow(TWidgetLink& link, const wchar_t* windowClass, DWORD style, HWND parent) {
    static const bool layerClassRegistered = (RegisterLayerClass(LayerWindowClass), true);
    (void)layerClassRegistered;
    const HWND window =
        CreateWindowExW(0, windowClass, L"", style, 0, 0, 0, 0, parent, nullptr, GetModuleHandleW(nullptr), &link);
    Assert(window != nullptr);
    return window;
}

void RouteFormKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.hwnd == nullptr) return;
    // An edit box takes every key it is given (Home included: the caret goes to the start).
    wchar_t className[16] = {};
    GetClassNameW(message.hwnd, className, int(std::size(className)));
    if (lstrcmpiW(className, WC_EDITW) == 0) return;
    const HWND form = GetAncestor(message.hwnd, GA_ROOT);
    // Only our own windows carry a link in their user data.
    if (form == nullptr || GetWindowLongPtrW(form, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(LayerWindowProc)) return;
    TWidgetLink* link = LinkOf(form);
    if (link == nullptr || !link->onFormKey) return;
    TShiftState shift;
    if (GetKeyState(VK_SHIFT) < 0) shift.Include(TShiftFlag::ssShift);
    if (GetKeyState(VK_MENU) < 0) shift.Include(TShiftFlag::ssAlt);
    if (GetKeyState(VK_CONTROL) < 0) shift.Include(TShiftFlag::ssCtrl);
    // Windows' virtual-key numbers are the layer's key numbers.
    const TKeyCode key = TKeyCode(message.wParam);
    RunHook([&] { link->onFormKey(key, shift); });
}

void RouteWheelToWindowUnderMouse(MSG& message) {
    if (message.message != WM_MOUSEWHEEL) return;
    // The wheel message comes to the window with the keyboard focus; its position is the
    // mouse's on the screen.
    const POINT at{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    const HWND under = WindowFromPoint(at);
    if (under != nullptr && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) message.hwnd = under;
}

void ApplyFont(const TWidgetLink& link, const std::optional<TFont>& font) {
    const HFONT handle = font ? FontHandle(*font) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND window : {link.window, link.editor}) {
        if (window != nullptr) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
    }
}

}  // namespace kzmv
