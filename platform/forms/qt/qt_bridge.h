#pragma once
// The Qt side of the window-framework layer. Only platform code includes this header; the
// form's own logic sees the Qt-free headers beside it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/forms/form_types.h"

class QSinglePointEvent;
class QWindow;

namespace kzmv {

class TControl;
class TViewerHost;

// The widget behind a control. Qt deletes child widgets with their parent, so the link may
// find the widget gone when the control outlives its parent; the control deletes it otherwise.
struct TWidgetLink {
    explicit TWidgetLink(QWidget* w) : widget(w) {}
    ~TWidgetLink() { delete widget.data(); }
    QPointer<QWidget> widget;
};

// A widget that reports its resizes (containers lay out their aligned children then) and
// whether it is being shown or closed.
class TContainerWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

QWidget* WidgetOf(const TControl& control);

// The shift state of a key or pointer event: the modifier keys, and the mouse buttons held.
TShiftState ShiftStateOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons = Qt::NoButton);
TShiftState ShiftStateOf(const QSinglePointEvent& event);
// The left, right or middle button; none for any other.
std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button);
QColor ToQColor(TColor color);

// Puts a widget made elsewhere (the OpenGL viewer) into the host, filling it. The host's
// widget becomes its Qt parent and so its owner; mouse input on it goes to the host's handlers.
// When the widget holds a native window (`nativeWindow`), the input arrives there instead: its
// mouse input goes to the host's handlers as well, and its keys to the form.
void EmbedInViewerHost(TViewerHost& host, QWidget* widget, QWindow* nativeWindow = nullptr);

}  // namespace kzmv
