/*
 * Turns mouse input on a host control's window into the control's mouse events, and keeps an
 * embedded, unlinked window filling the host. The embedded window hands its mouse messages up
 * through ForwardMouseToHost; the host's hook captures the mouse while a button is down and runs
 * each handler under TApplication::Guard.
 */
#include "platform/forms/viewer_host.h"

#include <windowsx.h>

#include "platform/forms/application.h"
#include "platform/forms/win32/win32_bridge.h"

namespace kzmv {
namespace {

// Shift, Ctrl and the buttons come from the message's own flags; Alt has no such flag, so it is
// read from the keyboard state instead.
TShiftState ShiftOf(WPARAM keysAndButtons) {
    TShiftState shift;
    if (keysAndButtons & MK_SHIFT) shift.Include(TShiftFlag::ssShift);
    if (GetKeyState(VK_MENU) < 0) shift.Include(TShiftFlag::ssAlt);
    if (keysAndButtons & MK_CONTROL) shift.Include(TShiftFlag::ssCtrl);
    if (keysAndButtons & MK_LBUTTON) shift.Include(TShiftFlag::ssLeft);
    if (keysAndButtons & MK_RBUTTON) shift.Include(TShiftFlag::ssRight);
    if (keysAndButtons & MK_MBUTTON) shift.Include(TShiftFlag::ssMiddle);
    return shift;
}

std::optional<TMouseButton> PressedButton(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN: return TMouseButton::mbLeft;
        case WM_RBUTTONDOWN: return TMouseButton::mbRight;
        case WM_MBUTTONDOWN: return TMouseButton::mbMiddle;
        default: return std::nullopt;
    }
}

bool IsHostMouseMessage(UINT message) {
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: return true;
        default: return false;
    }
}

}  // namespace

TViewerHost::TViewerHost(TWinControl& parent) : TWinControl(&parent, std::make_unique<TWidgetLink>()) {
    TWidgetLink& link = Link();
    CreateLinkedWindow(link, LayerWindowClass, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                       WindowOf(parent));
    link.onResize = [this, &link] {
        Realign();
        // The embedded view fills the host.
        RECT area;
        GetClientRect(link.window, &area);
        // A child without a link was not made by this layer, such as the embedded window; linked
        // children are not moved here.
        for (HWND child = GetWindow(link.window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (LinkOf(child) == nullptr) MoveWindow(child, 0, 0, int(area.right), int(area.bottom), TRUE);
        }
    };
    link.onMessage = [this, &link](UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MOUSEWHEEL) {
            // The wheel's position is the mouse's on the screen.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(link.window, &at);
            // The low word holds the key flags and the high word the turn: one notch is 120,
            // negative toward the user.
            const TShiftState shift = ShiftOf(GET_KEYSTATE_WPARAM(wParam));
            const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
            if (OnMouseWheel) TApplication::Guard([&] { OnMouseWheel(shift, delta, int(at.x), int(at.y)); });
            return 0;
        }
        if (!IsHostMouseMessage(message)) return std::nullopt;
        // Signed coordinates: under capture the mouse may be left of or above the host, giving
        // negative values.
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const TShiftState shift = ShiftOf(wParam);
        if (message == WM_MOUSEMOVE) {
            if (OnMouseMove) TApplication::Guard([&] { OnMouseMove(shift, x, y); });
        } else if (const auto button = PressedButton(message)) {
            // Moves go on reaching the host while a button is held, also outside the view.
            SetCapture(link.window);
            if (OnMouseDown) TApplication::Guard([&] { OnMouseDown(*button, shift, x, y); });
        } else if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == link.window) {
            ReleaseCapture();
        }
        return 0;
    };
}

void EmbedInViewerHost(TViewerHost& host, HWND window) {
    HWND hostWindow = WindowOf(host);
    SetParent(window, hostWindow);
    RECT area;
    GetClientRect(hostWindow, &area);
    MoveWindow(window, 0, 0, int(area.right), int(area.bottom), TRUE);
    ShowWindow(window, SW_SHOW);
}

// False for other messages, or for a window without a parent, leaves them to the embedded window's
// own handling.
bool ForwardMouseToHost(HWND embedded, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsHostMouseMessage(message) && message != WM_MOUSEWHEEL) return false;
    HWND host = GetParent(embedded);
    if (host == nullptr) return false;
    if (message == WM_MOUSEWHEEL) {
        // In screen coordinates already.
        SendMessageW(host, message, wParam, lParam);
        return true;
    }
    POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // MAKELPARAM keeps each coordinate's low 16 bits and GET_X_LPARAM reads them back signed, so x
    // = -5 travels as 0xFFFB and returns as -5.
    MapWindowPoints(embedded, host, &at, 1);
    SendMessageW(host, message, wParam, MAKELPARAM(at.x, at.y));
    return true;
}

}  // namespace kzmv
