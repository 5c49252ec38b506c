#pragma once
// The window-system side of a TSceneViewer: a native window with an OpenGL context of its own
// that paints the viewer's frames straight into the window's buffers (no offscreen copy composed
// into the form afterwards), in a widget container so that forms can lay it out like any other
// control. For the code that places the view in a window; the viewer's own header stays free of
// Qt.
class QImage;
class QWidget;
class QWindow;

namespace kzmv {

class TSceneViewer;

// Makes the view of `viewer`: an OpenGL compatibility-profile surface, double-buffered, with a
// 24-bit depth buffer, tracking the mouse with or without a button held. Returns the widget
// that holds it; `parent` owns that (or the caller, without a parent). A viewer shows in one
// view at a time: a new one takes over from the previous. Viewer and view may be destroyed in
// either order.
QWidget* CreateViewerWidget(TSceneViewer& viewer, QWidget* parent = nullptr);

// The native window inside a view made by CreateViewerWidget: mouse and keyboard input over the
// view arrive there, not at the widget.
QWindow& ViewerWindowOf(QWidget& view);

// Draws one frame of the view's viewer, at the view's size, into an offscreen buffer of the
// view's own context and reads it back, whether or not the view is on screen; the context stays
// current afterwards. For pictures of the view (tests); a null image once the viewer is gone.
QImage GrabViewerFrame(QWidget& view);

}  // namespace kzmv
