#include "client/kzmv507_client.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <thread>

namespace kzmv507 {

namespace {

// A window the user can see, or one a window manager manages (an iconified window is not
// viewable but carries WM_STATE). A window created and abandoned before the real one was
// shown is neither, and commands sent to it would be lost.
bool IsLiveWindow(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable) return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", True);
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

// Depth first over the window tree below `window`; 0 when nothing carries the class.
Window FindByClass(Display* display, Window window) {
    if (HasFigureClass(display, window) && IsLiveWindow(display, window)) return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = FindByClass(display, children[i]);
    if (children != nullptr) XFree(children);
    return found;
}

// A window that vanished between the search and the send must not end the program.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

struct FigureClient::Connection {
    Display* display = nullptr;
    Atom messageAtom = 0;
};

FigureClient::FigureClient(const std::string& displayName) {
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (display == nullptr) return;
    XSetErrorHandler(IgnoreXErrors);
    connection_ = std::make_unique<Connection>(Connection{display, XInternAtom(display, WindowMessageAtom, False)});
}

FigureClient::~FigureClient() {
    if (!connection_) return;
    XSync(connection_->display, False);
    XCloseDisplay(connection_->display);
}

bool FigureClient::Connected() const { return connection_ != nullptr; }

bool FigureClient::FindWindow(std::chrono::milliseconds wait) {
    if (!connection_) return false;
    Display* display = connection_->display;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        window_ = FindByClass(display, DefaultRootWindow(display));
        if (window_ != 0 || std::chrono::steady_clock::now() >= deadline) return window_ != 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool FigureClient::SendMessage(std::int32_t number, std::int32_t param1, std::int32_t param2) {
    if (!connection_ || window_ == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = connection_->messageAtom;
    event.xclient.format = WindowMessageFormat;
    event.xclient.data.l[MessageNumberSlot] = number;
    event.xclient.data.l[FirstParameterSlot] = param1;
    event.xclient.data.l[SecondParameterSlot] = param2;
    return XSendEvent(connection_->display, window_, False, NoEventMask, &event) != 0;
}

void FigureClient::Flush() {
    if (connection_) XFlush(connection_->display);
}

}  // namespace kzmv507
