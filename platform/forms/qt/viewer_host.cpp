#include "platform/forms/viewer_host.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

#include "platform/forms/application.h"
#include "platform/forms/qt/qt_bridge.h"

namespace kzmv {
namespace {

// Watches the host and the view embedded in it and hands their mouse input to the host; keys
// pressed while a native window of the view has the focus go to the form, as they would from
// any other control.
class TMouseForwarder : public QObject {
public:
    TMouseForwarder(TViewerHost& host, QObject* parent) : QObject(parent), host_(host) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType()) {
            QCoreApplication::sendEvent(WidgetOf(host_)->window(), event);
            return true;
        }
        if (type == QEvent::Wheel) return ForwardWheel(watched, static_cast<const QWheelEvent&>(*event));
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
            return QObject::eventFilter(watched, event);
        }
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        QWidget* hostWidget = WidgetOf(host_);
        const QPoint at = hostWidget->mapFromGlobal(mouse.globalPosition().toPoint());
        const TShiftState shift = ShiftStateOf(mouse);
        if (type == QEvent::MouseMove) {
            if (host_.OnMouseMove) TApplication::Guard([&] { host_.OnMouseMove(shift, at.x(), at.y()); });
        } else if (const auto button = MouseButtonOf(mouse.button())) {
            if (host_.OnMouseDown) TApplication::Guard([&] { host_.OnMouseDown(*button, shift, at.x(), at.y()); });
        }
        // The embedded widget does not pass the event on to the host, which would report it twice.
        return watched != hostWidget;
    }

private:
    // Only the vertical wheel counts; a touchpad's sideways scroll is not a zoom.
    bool ForwardWheel(QObject* watched, const QWheelEvent& wheel) {
        QWidget* hostWidget = WidgetOf(host_);
        const int delta = wheel.angleDelta().y();
        if (delta != 0 && host_.OnMouseWheel) {
            const QPoint at = hostWidget->mapFromGlobal(wheel.globalPosition().toPoint());
            const TShiftState shift = ShiftStateOf(wheel);
            TApplication::Guard([&] { host_.OnMouseWheel(shift, delta, at.x(), at.y()); });
        }
        return watched != hostWidget;
    }

    TViewerHost& host_;
};

QString ForwarderName() { return QStringLiteral("kzmvMouseForwarder"); }

QObject& ForwarderOf(QWidget& hostWidget) {
    return *hostWidget.findChild<QObject*>(ForwarderName(), Qt::FindDirectChildrenOnly);
}

}  // namespace

TViewerHost::TViewerHost(TWinControl& parent)
    : TWinControl(&parent, std::make_unique<TWidgetLink>(new TContainerWidget(WidgetOf(parent)))) {
    QWidget& widget = *WidgetOf(*this);
    widget.setMouseTracking(true);  // moves without a button held count too
    auto* forwarder = new TMouseForwarder(*this, &widget);
    forwarder->setObjectName(ForwarderName());
    widget.installEventFilter(forwarder);
    auto* container = static_cast<TContainerWidget*>(&widget);
    container->onResize = [this, container] {
        Realign();
        for (QObject* child : container->children()) {
            if (auto* embedded = qobject_cast<QWidget*>(child)) embedded->setGeometry(container->rect());
        }
    };
}

void EmbedInViewerHost(TViewerHost& host, QWidget* widget, QWindow* nativeWindow) {
    QWidget& hostWidget = *WidgetOf(host);
    widget->setParent(&hostWidget);
    widget->setGeometry(hostWidget.rect());
    widget->setMouseTracking(true);
    widget->installEventFilter(&ForwarderOf(hostWidget));
    if (nativeWindow != nullptr) nativeWindow->installEventFilter(&ForwarderOf(hostWidget));
    widget->show();
}

}  // namespace kzmv
