/*
 * Talks to the X server through Qt's own xcb connection to set the window class, intern atoms,
 * write integer properties and pick out client messages sent to one window. Every function here
 * except X11DisplayProblem does nothing, or returns XCB_ATOM_NONE or false, when there is no such
 * connection. X11DisplayProblem opens its own short connection, so it works without a Qt
 * application.
 */
#include "platform/forms/qt/x11/x11_window.h"

#include <xcb/xcb.h>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

#include "protocol/kzmv507_protocol.h"

namespace kzmv {
namespace {

xcb_connection_t* X11Connection() {
    // qGuiApp is null before the application exists, and the X11 interface is null on any other
    // platform.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    // Passing 0 for only_if_exists makes the server create the atom if it does not know it yet;
    // the reply belongs to the caller and is released with free.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}  // namespace

std::string X11DisplayProblem() {
    const char* name = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset.
    if (name == nullptr || *name == '\0') return "DISPLAY is not set";
    int screen = 0;
    // xcb_connect returns a connection even on failure, so it is always disconnected; the empty
    // string returned means no problem.
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    return failed ? "the X display \"" + std::string(name) + "\" cannot be opened" : std::string();
}

bool OnX11() { return X11Connection() != nullptr; }

void SetX11WindowClass(QWidget& window, const std::string& instance, const std::string& windowClass) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr) return;
    // Two strings, each ended by a zero byte.
    std::string value = instance;
    value.push_back('\0');
    value += windowClass;
    value.push_back('\0');
    // Format 8 with the length counting both zero bytes: instance "ab" and class "C" give
    // "ab\0C\0", five bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, std::uint32_t(value.size()), value.data());
    // Flushed so the request reaches the server now rather than with later traffic.
    xcb_flush(connection);
}

std::uint32_t X11Atom(const std::string& name) {
    xcb_connection_t* connection = X11Connection();
    // XCB_ATOM_NONE, which is 0, when not on X11 or when interning fails.
    return connection != nullptr ? std::uint32_t(InternAtom(connection, name.c_str())) : std::uint32_t(XCB_ATOM_NONE);
}

void SetX11IntegerProperty(QWidget& window, std::uint32_t atom, std::span<const std::int32_t> values) {
    xcb_connection_t* connection = X11Connection();
    if (connection == nullptr || atom == XCB_ATOM_NONE) return;
    // Format 32, so the length counts values, not bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom, XCB_ATOM_INTEGER, 32,
                        std::uint32_t(values.size()), values.data());
    xcb_flush(connection);
}

TWindowMessageFilter::TWindowMessageFilter(QWidget& window, TDispatch dispatch)
    : window_(&window), dispatch_(std::move(dispatch)) {
    if (xcb_connection_t* connection = X11Connection()) {
        // The filter is installed only on X11; otherwise it never sees an event.
        messageAtom_ = InternAtom(connection, kzmv507::WindowMessageAtom);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

TWindowMessageFilter::~TWindowMessageFilter() {
    // Skipped when the application object is already gone.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TWindowMessageFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || messageAtom_ == XCB_ATOM_NONE || window_ == nullptr) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events that came through SendEvent, as these do.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    // The format, the message atom and the target window must all match; internalWinId reads the
    // window id without creating a native window.
    if (client->format != kzmv507::WindowMessageFormat || client->type != messageAtom_ ||
        client->window != xcb_window_t(window_->internalWinId())) {
        return false;
    }
    const std::uint32_t* data = client->data.data32;
    dispatch_(std::int32_t(data[kzmv507::MessageNumberSlot]), std::int32_t(data[kzmv507::FirstParameterSlot]),
              std::int32_t(data[kzmv507::SecondParameterSlot]));
    // Returning true consumes the event so Qt does not handle it further.
    return true;
}

}  // namespace kzmv
