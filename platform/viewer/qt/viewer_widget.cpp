/*
 * Adapts a Qt OpenGL widget to the viewer. The widget's GL callbacks and mouse events become
 * viewer calls, each run through Dispatch, which skips them once the viewer is gone and wraps them
 * in the viewer's EventGuard when one is set. initializeGL hooks the context's destruction to
 * release the scene's graphics handles, and the destructor releases them too before detaching, so
 * handles go while their context can still be made current. viewer_ is cleared by ViewerGone,
 * which lets either side be destroyed first.
 */
#include "platform/viewer/qt/viewer_widget.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include "platform/viewer/scene_viewer.h"
#include "platform/viewer/viewer_view.h"

namespace kzmv {

class TViewerWidget : public QOpenGLWidget, public TViewerView {
public:
    TViewerWidget(TSceneViewer& viewer, QWidget* parent) : QOpenGLWidget(parent), viewer_(&viewer) {
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setDepthBufferSize(24);
        // Set in the constructor, before the widget is shown and its context is made.
        setFormat(format);
        setMouseTracking(true);
        // Registers this widget as the viewer's view, so RequestRepaint and ViewerGone calls come
        // here.
        viewer.AttachView(*this);
    }

    ~TViewerWidget() override {
        // The context goes with the widget; the scene's handles must go while it is current.
        ReleaseGraphics();
        // The base class destroys the context after this object is gone: it must not call back.
        QObject::disconnect(contextEnding_);
        if (viewer_ != nullptr) viewer_->DetachView(*this);
    }

    void RequestRepaint() override { update(); }
    void ViewerGone() override { viewer_ = nullptr; }

protected:
    void initializeGL() override {
        // A context is made anew when the widget moves to another window; the old one's
        // handles are released first.
        QObject::disconnect(contextEnding_);
        // The connection is kept so that it can be cut on a later initializeGL and in the
        // destructor, leaving one link per context.
        contextEnding_ =
            QObject::connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] { ReleaseGraphics(); });
        // Lets the viewer set up its handles in the new context.
        Dispatch([this] { viewer_->ContextCreated(); });
    }

    void paintGL() override {
        // Sizes are in device pixels: a 400x300 widget at ratio 1.5 renders 600x450, and the cast
        // drops fractions.
        const qreal ratio = devicePixelRatio();
        const int width = static_cast<int>(this->width() * ratio);
        const int height = static_cast<int>(this->height() * ratio);
        Dispatch([this, width, height] { viewer_->RenderFrame(width, height); });
    }

    void mousePressEvent(QMouseEvent* event) override {
        TMouseButton button;
        switch (event->button()) {
            case Qt::LeftButton: button = TMouseButton::mbLeft; break;
            case Qt::RightButton: button = TMouseButton::mbRight; break;
            case Qt::MiddleButton: button = TMouseButton::mbMiddle; break;
            default: return;  // extra buttons have no meaning here
        }
        // Modifiers, held buttons and position are read now and captured by value, since the
        // lambda may outlive the event.
        const TShiftState shift = ShiftStateOf(*event);
        const QPoint at = event->position().toPoint();
        Dispatch([this, button, shift, at] {
            // The hook is optional; when it is unset, the press does nothing.
            if (viewer_->OnMouseDown) viewer_->OnMouseDown(button, shift, at.x(), at.y());
        });
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const TShiftState shift = ShiftStateOf(*event);
        const QPoint at = event->position().toPoint();
        Dispatch([this, shift, at] {
            if (viewer_->OnMouseMove) viewer_->OnMouseMove(shift, at.x(), at.y());
        });
    }

private:
    // Combines keyboard modifiers with the mouse buttons held during the event.
    static TShiftState ShiftStateOf(const QMouseEvent& event) {
        TShiftState shift;
        const Qt::KeyboardModifiers keys = event.modifiers();
        const Qt::MouseButtons buttons = event.buttons();
        if (keys & Qt::ShiftModifier) shift.Include(TShiftFlag::ssShift);
        if (keys & Qt::AltModifier) shift.Include(TShiftFlag::ssAlt);
        if (keys & Qt::ControlModifier) shift.Include(TShiftFlag::ssCtrl);
        if (buttons & Qt::LeftButton) shift.Include(TShiftFlag::ssLeft);
        if (buttons & Qt::RightButton) shift.Include(TShiftFlag::ssRight);
        if (buttons & Qt::MiddleButton) shift.Include(TShiftFlag::ssMiddle);
        return shift;
    }

    // Runs a call into the viewer through its guard, if the viewer is still there.
    template <class Call>
    void Dispatch(const Call& call) {
        if (viewer_ == nullptr) return;
        // With a guard, the guard runs the call it is given.
        if (viewer_->EventGuard)
            viewer_->EventGuard(call);
        else
            call();
    }

    void ReleaseGraphics() {
        // Skips when there is no valid context to make current, or the viewer has gone.
        if (viewer_ == nullptr || context() == nullptr || !context()->isValid()) return;
        // ContextReleasing runs with this context current so the handles are deleted in it;
        // doneCurrent then leaves no context current.
        makeCurrent();
        Dispatch([this] { viewer_->ContextReleasing(); });
        doneCurrent();
    }

    TSceneViewer* viewer_;
    QMetaObject::Connection contextEnding_;
};

// The parent owns the new widget, or the caller does when parent is null.
QOpenGLWidget* CreateViewerWidget(TSceneViewer& viewer, QWidget* parent) { return new TViewerWidget(viewer, parent); }

}  // namespace kzmv
