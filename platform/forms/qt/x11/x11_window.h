#pragma once
// X11 details of top-level windows, used by the form on the xcb platform only.
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kzmv {

// Why no X display can be opened ("DISPLAY is not set", or the display named that does not
// open), or empty when one can. Opens and closes a connection of its own.
std::string X11DisplayProblem();

// True when Qt draws through X11 (xcb); the calls below do nothing otherwise.
bool OnX11();

// Writes WM_CLASS (instance, then class) on the window's native top-level window, creating
// that window if it does not exist yet.
void SetX11WindowClass(QWidget& window, const std::string& instance, const std::string& windowClass);

// The atom of `name` (made if new), or 0 off X11.
std::uint32_t X11Atom(const std::string& name);

// Replaces the property `atom` of the window's native top-level window by `values`, as type
// INTEGER, format 32.
void SetX11IntegerProperty(QWidget& window, std::uint32_t atom, std::span<const std::int32_t> values);

// Hands every ClientMessage of format 32 and type kzmv507::WindowMessageAtom that arrives for the
// widget's native window to `dispatch` (number, first and second parameter) and swallows it.
class TWindowMessageFilter : public QAbstractNativeEventFilter {
public:
    using TDispatch = std::function<void(std::int32_t number, std::int32_t param1, std::int32_t param2)>;
    TWindowMessageFilter(QWidget& window, TDispatch dispatch);
    ~TWindowMessageFilter() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    TDispatch dispatch_;
    std::uint32_t messageAtom_ = 0;
};

}  // namespace kzmv
