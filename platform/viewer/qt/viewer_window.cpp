#include "platform/viewer/qt/viewer_window.h"

#include <GL/gl.h>

#include <QExposeEvent>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <optional>

#include "platform/forms/qt/qt_bridge.h"
#include "platform/viewer/scene_viewer.h"
#include "platform/viewer/viewer_view.h"

namespace kzmv {
namespace {

// The container's link to the window it holds (Qt offers no way back from the container).
constexpr const char* ViewerWindowProperty = "kzmvViewerWindow";

class TViewerWindow : public QWindow, public TViewerView {
public:
    explicit TViewerWindow(TSceneViewer& viewer) : viewer_(&viewer) {
        setSurfaceType(QSurface::OpenGLSurface);
        QSurfaceFormat format;
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        // With the stencil buffer, the window system gives the 24-bit depth buffer asked for (a
        // 32-bit one without it), as offscreen buffers have: the view's pictures then equal the
        // windowless renderer's bit for bit.
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        setFormat(format);
        viewer.AttachView(*this);
    }

    ~TViewerWindow() override {
        // The scene's handles belong to the context, which goes with this window.
        if (viewer_ != nullptr && context_ != nullptr && MakeCurrent()) {
            Dispatch([this] { viewer_->ContextReleasing(); });
            context_->doneCurrent();
        }
        if (viewer_ != nullptr) viewer_->DetachView(*this);
    }

    // Qt joins requests made before the window system asks for the next frame into one.
    void RequestRepaint() override { requestUpdate(); }
    void ViewerGone() override { viewer_ = nullptr; }
    void ViewerMoved() override {
        if (viewer_ != nullptr && context_ != nullptr && context_->makeCurrent(this)) {
            Dispatch([this] { viewer_->ContextReleasing(); });
            context_->doneCurrent();
        }
        viewer_ = nullptr;
    }

    QImage GrabFrame(QSize size) {
        if (viewer_ == nullptr || size.isEmpty() || !MakeCurrent()) return QImage();
        QOpenGLFramebufferObject buffer(size, QOpenGLFramebufferObject::Depth);
        buffer.bind();
        Render(size);
        // The alpha the scene leaves does not count on screen either.
        QImage frame(size, QImage::Format_RGBX8888);
        glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, frame.bits());
        buffer.release();
        return frame.mirrored().convertToFormat(QImage::Format_RGB32);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            Paint();
            return true;
        }
        return QWindow::event(event);
    }

    void exposeEvent(QExposeEvent*) override { Paint(); }

    void mousePressEvent(QMouseEvent* event) override {
        const std::optional<TMouseButton> button = MouseButtonOf(event->button());
        if (!button) return;
        const TShiftState shift = ShiftStateOf(*event);
        const QPoint at = event->position().toPoint();
        Dispatch([this, button = *button, shift, at] {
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
    QSize PixelSize() const { return size() * devicePixelRatio(); }

    // Draws a frame straight into the window's back buffer and shows it.
    void Paint() {
        if (!isExposed() || viewer_ == nullptr || !MakeCurrent()) return;
        Render(PixelSize());
        context_->swapBuffers(this);
    }

    void Render(QSize size) {
        Dispatch([this, size] { viewer_->RenderFrame(size.width(), size.height()); });
    }

    // Makes the window's context current, creating the window-system window and the context on
    // first use (a view may be drawn for a picture before it is ever shown).
    bool MakeCurrent() {
        if (context_ == nullptr) {
            create();
            auto context = std::make_unique<QOpenGLContext>();
            context->setFormat(requestedFormat());
            if (!context->create() || !context->makeCurrent(this)) return false;
            context_ = std::move(context);
            Dispatch([this] { viewer_->ContextCreated(); });
            return true;
        }
        return context_->makeCurrent(this);
    }

    // Runs a call into the viewer through its guard, if the viewer is still there.
    void Dispatch(const std::function<void()>& call) {
        if (viewer_ != nullptr) viewer_->RunGuarded(call);
    }

    TSceneViewer* viewer_;
    std::unique_ptr<QOpenGLContext> context_;
};

TViewerWindow& ViewerWindowIn(QWidget& view) {
    return *static_cast<TViewerWindow*>(view.property(ViewerWindowProperty).value<QObject*>());
}

}  // namespace

QWidget* CreateViewerWidget(TSceneViewer& viewer, QWidget* parent) {
    auto* window = new TViewerWindow(viewer);
    // The container owns the window from here on and keeps it at its own size.
    QWidget* container = QWidget::createWindowContainer(window, parent);
    container->setProperty(ViewerWindowProperty, QVariant::fromValue<QObject*>(window));
    return container;
}

QWindow& ViewerWindowOf(QWidget& view) { return ViewerWindowIn(view); }

// The container's size: a hidden container passes its size on to the window only when shown.
QImage GrabViewerFrame(QWidget& view) { return ViewerWindowIn(view).GrabFrame(view.size() * view.devicePixelRatio()); }

}  // namespace kzmv
