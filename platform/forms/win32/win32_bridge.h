#pragma once
// The Win32 side of the window-framework layer. Only platform code includes this header; the
// form's own logic sees the window-system-free headers beside it.
#include <functional>
#include <optional>
#include <string>

#include "platform/forms/form_types.h"
#include "platform/win32/win32_api.h"

namespace kzmv {

class TControl;
class TViewerHost;

// The window behind a control, and what the window procedures of our own classes ask of it.
// The control destroys its window when it goes. A window that Windows destroys with its parent
// first is forgotten by the parent control's destructor, so a link never uses a stale handle.
struct TWidgetLink {
    TWidgetLink() = default;
    ~TWidgetLink();
    TWidgetLink(const TWidgetLink&) = delete;
    TWidgetLink& operator=(const TWidgetLink&) = delete;

    HWND window = nullptr;
    // Windows inside the control's own (the spin edit's edit box and arrows), destroyed with it.
    HWND editor = nullptr;
    HWND arrows = nullptr;

    // Seen first by our window procedure for every message to this window; a value is the
    // message's result and ends its handling.
    std::function<std::optional<LRESULT>(UINT message, WPARAM wParam, LPARAM lParam)> onMessage;
    // The window's client area changed size.
    std::function<void()> onResize;
    // A notification code (WM_COMMAND) this control sent its parent.
    std::function<void(WORD code)> onCommand;
    // A form's: a key pressed in its window that no control inside took (see RouteFormKey).
    std::function<void(TKeyCode key, TShiftState shift)> onFormKey;

    // The background of a container; null paints the system's button face.
    HBRUSH background = nullptr;
    // The font set on this control itself; without one it shows its parent's.
    std::optional<TFont> font;
};

HWND WindowOf(const TControl& control);
// The link of a window made by this layer, or null.
TWidgetLink* LinkOf(HWND window);
COLORREF ToColorRef(TColor color);

// The window class of panels, images and the view's host: its procedure hands every message
// to the link given as the creation parameter (see TWidgetLink) and paints the background.
extern const wchar_t* const LayerWindowClass;
// Registers a class of that procedure under a form's own name (once per name).
void RegisterFormWindowClass(const std::wstring& className);
// Makes a window of such a class for `link` (inside `parent`, or top-level without one).
HWND CreateLinkedWindow(TWidgetLink& link, const wchar_t* windowClass, DWORD style, HWND parent);

// Shows the control and the windows inside it in `font`, or the default GUI font.
void ApplyFont(const TWidgetLink& link, const std::optional<TFont>& font);

// Called by the message loop before it dispatches `message`: a key press that no control takes
// (any but an edit box's) goes to the form it was pressed in, as well as to its window; a wheel
// turn goes to the window under the mouse, the one the user is turning it over.
void RouteFormKey(const MSG& message);
void RouteWheelToWindowUnderMouse(MSG& message);

// The hidden window that runs posted callbacks and timer ticks, made on first use.
void PostCallback(std::function<void()> callback);
// Posts a marker behind every message now in the thread's queue; once the marker has been
// dispatched, everything posted before it has run. Markers of nested loops are numbered, so a
// nested loop that passes an outer loop's marker tells the outer one.
WPARAM PostQueueMarker();
bool QueueMarkerReached(WPARAM marker);
// `tick` runs every `milliseconds` from the message loop until the timer is stopped.
UINT_PTR StartTimer(int milliseconds, std::function<void()> tick);
void StopTimer(UINT_PTR timer);

// Puts a window made elsewhere (the OpenGL view) into the host, filling it and following its
// size. The host's window becomes its parent, and so its owner: the window goes with the host's.
// The window hands its mouse messages to the host (ForwardMouseToHost).
void EmbedInViewerHost(TViewerHost& host, HWND window);
// For the embedded window's procedure: passes a mouse message on to the host (coordinates
// made the host's); false when `message` is not one the host takes.
bool ForwardMouseToHost(HWND embedded, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kzmv
