#include "client/kzmv507_client.h"
#include "client/kzmv507_client_shared.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace kzmv507 {

namespace {

// Catches the X errors of one connection while it lives and hands every other error to the
// handler that was in place before; puts that handler back when it goes. Xlib has one error
// handler per process, so this is as narrow as catching can be: our own errors, only while
// our calls run.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        previousTrap_ = active_;
        active_ = this;
        previousHandler_ = XSetErrorHandler(&ErrorTrap::Handle);
    }
    ~ErrorTrap() {
        XSetErrorHandler(previousHandler_);
        active_ = previousTrap_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // True when a request on `window` failed because the window does not exist.
    bool WindowMissing(unsigned long window) const { return badWindow_ == window && window != 0; }

private:
    static int Handle(Display* display, XErrorEvent* error) {
        ErrorTrap* trap = active_;
        if (trap == nullptr || display != trap->display_) {
            return trap != nullptr && trap->previousHandler_ != nullptr ? trap->previousHandler_(display, error) : 0;
        }
        if (error->error_code == BadWindow) trap->badWindow_ = error->resourceid;
        return 0;
    }

    static inline ErrorTrap* active_ = nullptr;
    Display* display_;
    ErrorTrap* previousTrap_ = nullptr;
    XErrorHandler previousHandler_ = nullptr;
    unsigned long badWindow_ = 0;
};

// A window the user can see, or one a window manager manages (an iconified window is not
// viewable but carries WM_STATE). A window created and abandoned before the real one was
// shown is neither, and commands sent to it would be lost.
bool IsLiveWindow(Display* display, Window window, Atom wmState) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) return true;
    if (wmState == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, window, wmState, 0, 2, False, AnyPropertyType, &type, &format,
                                          &items, &after, &data) == Success &&
                       type != 0;
    if (data != nullptr) XFree(data);
    return found;
}

bool HasFigureClass(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    const bool found = hint.res_class != nullptr && std::strcmp(hint.res_class, FigureWindowClass) == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return found;
}

// Depth first over the window tree below `window`. A figure window's own children are not
// searched: the figure has no figure windows inside it.
void CollectFigureWindows(Display* display, Window window, Atom wmState, std::vector<Window>& found) {
    if (HasFigureClass(display, window) && IsLiveWindow(display, window, wmState)) {
        found.push_back(window);
        return;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) CollectFigureWindows(display, children[i], wmState, found);
    if (children != nullptr) XFree(children);
}

std::string TextProperty(Display* display, Window window, Atom property) {
    XTextProperty text{};
    if (XGetTextProperty(display, window, &text, property) == 0 || text.value == nullptr) return {};
    std::string value(reinterpret_cast<const char*>(text.value), text.nitems);
    XFree(text.value);
    return value;
}

// The window's 32-bit property of `type` with exactly `count` items; empty when it has none of
// that shape (a longer one included: its first items may mean something else).
std::vector<long> LongsProperty(Display* display, Window window, Atom property, Atom wantedType, long count) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, property, 0, count, False, wantedType, &type, &format, &items, &after,
                           &data) == Success &&
        type == wantedType && format == 32 && items == static_cast<unsigned long>(count) && after == 0) {
        // Xlib hands format-32 items over as longs.
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data != nullptr) XFree(data);
    return values;
}

}  // namespace

struct FigureClient::Connection {
    Display* display = nullptr;
    Atom messageAtom = 0;
    Atom stateAtom = 0;
    Atom wmState = 0;
    // The window whose state changes this connection is told of.
    ::Window watched = 0;
};

FigureClient::FigureClient(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) {
        Fail(ClientError::NoDisplay, "cannot open the X display");
        return;
    }
    connection_ = std::make_unique<Connection>(Connection{display, XInternAtom(display, WindowMessageAtom, False),
                                                          XInternAtom(display, MotorStateProperty, False),
                                                          XInternAtom(display, "WM_STATE", False), 0});
}

FigureClient::~FigureClient() {
    if (!connection_) return;
    {
        ErrorTrap trap(connection_->display);
        XSync(connection_->display, False);
    }
    XCloseDisplay(connection_->display);
}

std::vector<FigureWindowInfo> FigureClient::FigureWindows() {
    std::vector<FigureWindowInfo> windows;
    if (!connection_) return windows;
    Display* display = connection_->display;
    ErrorTrap trap(display);  // windows may close while the tree is walked
    std::vector<::Window> found;
    CollectFigureWindows(display, DefaultRootWindow(display), connection_->wmState, found);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    for (::Window window : found) {
        FigureWindowInfo info;
        info.Id = window;
        info.Title = TextProperty(display, window, netName);
        if (info.Title.empty()) info.Title = TextProperty(display, window, XA_WM_NAME);
        const std::vector<long> pid = LongsProperty(display, window, netPid, XA_CARDINAL, 1);
        if (!pid.empty()) info.ProcessId = pid[0];
        windows.push_back(std::move(info));
    }
    return windows;
}

bool FigureClient::UseWindow(unsigned long windowId) {
    window_ = 0;
    if (!connection_) return false;
    ErrorTrap trap(connection_->display);
    XWindowAttributes attributes{};
    if (windowId == 0 || XGetWindowAttributes(connection_->display, windowId, &attributes) == 0) {
        Fail(ClientError::NoWindow, "window " + WindowIdText(windowId) + " does not exist");
        return false;
    }
    window_ = windowId;
    Fail(ClientError::Ok, {});
    return true;
}

bool FigureClient::IsFigureWindow() {
    if (!connection_ || window_ == 0) return false;
    ErrorTrap trap(connection_->display);
    return HasFigureClass(connection_->display, window_);
}

bool FigureClient::SendMessage(std::int32_t number, std::int32_t param1, std::int32_t param2) {
    if (!connection_ || window_ == 0 || error_ == ClientError::WindowGone) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = connection_->messageAtom;
    event.xclient.format = WindowMessageFormat;
    event.xclient.data.l[MessageNumberSlot] = number;
    event.xclient.data.l[FirstParameterSlot] = param1;
    event.xclient.data.l[SecondParameterSlot] = param2;
    // A full output buffer makes Xlib write, and read what has come in: errors included.
    ErrorTrap trap(connection_->display);
    const bool queued = XSendEvent(connection_->display, window_, False, NoEventMask, &event) != 0;
    if (trap.WindowMissing(window_)) {
        Fail(ClientError::WindowGone, "window " + WindowIdText(window_) + " has disappeared: commands were lost");
        return false;
    }
    return queued;
}

bool FigureClient::WindowWasReportedGone() {
    if (error_ == ClientError::WindowGone) return true;
    Fail(ClientError::WindowGone, "window " + WindowIdText(window_) + " has disappeared: commands were lost");
    return true;
}

bool FigureClient::Flush() {
    if (!connection_ || window_ == 0) return false;
    ErrorTrap trap(connection_->display);
    XFlush(connection_->display);
    // Reads what the server has sent so far without waiting for more, so reported errors reach the trap.
    XEventsQueued(connection_->display, QueuedAfterReading);
    if (trap.WindowMissing(window_)) WindowWasReportedGone();
    return error_ != ClientError::WindowGone;
}

bool FigureClient::Sync() {
    if (!connection_ || window_ == 0) return false;
    ErrorTrap trap(connection_->display);
    XSync(connection_->display, False);
    if (trap.WindowMissing(window_)) WindowWasReportedGone();
    return error_ != ClientError::WindowGone;
}

std::optional<MotorState> FigureClient::GetMotorState() {
    if (!connection_ || window_ == 0) return std::nullopt;
    ErrorTrap trap(connection_->display);
    const std::vector<long> values =
        LongsProperty(connection_->display, window_, connection_->stateAtom, XA_INTEGER, MotorStateLength);
    if (trap.WindowMissing(window_)) {
        WindowWasReportedGone();
        return std::nullopt;
    }
    if (values.empty()) {
        Fail(ClientError::NoState, "window " + WindowIdText(window_) + " publishes no motor state");
        return std::nullopt;
    }
    MotorState state;
    for (int motor = 0; motor < MotorStateMotors; ++motor)
        state.Settings[std::size_t(motor)] = static_cast<std::int32_t>(values[std::size_t(motor)]);
    state.Handled = static_cast<std::uint32_t>(values[MotorStateHandledSlot]);
    return state;
}

bool FigureClient::WaitUntilHandled(std::uint32_t handled, std::chrono::milliseconds timeout) {
    if (!connection_ || window_ == 0) return false;
    Display* display = connection_->display;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (connection_->watched != window_) {
        // Told of every change of the window's properties and of its end, the wait needs no polling.
        ErrorTrap trap(display);
        XSelectInput(display, window_, PropertyChangeMask | StructureNotifyMask);
        XSync(display, False);
        if (trap.WindowMissing(window_)) return WindowWasReportedGone(), false;
        connection_->watched = window_;
    }
    for (;;) {
        const std::optional<MotorState> state = GetMotorState();
        if (!state) return false;
        if (HasReached(state->Handled, handled)) return true;
        // The deadline holds however often the property changes (another program may keep
        // rewriting it): it is looked at after every reading.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            Fail(ClientError::TimedOut, NotHandledInTimeText(window_, state->Handled, handled));
            return false;
        }
        // Waits for an event (a property change, the window's end) or the deadline, then takes
        // every event that came, so that the queue does not grow, and reads the state again.
        ErrorTrap trap(display);
        if (XPending(display) == 0) {
            pollfd waiting{ConnectionNumber(display), POLLIN, 0};
            poll(&waiting, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == DestroyNotify && event.xdestroywindow.window == window_)
                return WindowWasReportedGone(), false;
        }
    }
}

std::string NoFigureWindowText() {
    return std::string("no figure window (class ") + FigureWindowClass + ") on the display";
}

}  // namespace kzmv507
