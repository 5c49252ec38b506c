#pragma once
// The window-system side of a TSceneViewer: a Qt OpenGL widget that paints the viewer's frames
// and passes mouse input to its hooks. For the code that places the view in a window; the
// viewer's own header stays free of Qt.
class QOpenGLWidget;
class QWidget;

namespace kzmv {

class TSceneViewer;

// Makes the view of `viewer`: an OpenGL compatibility-profile surface, double-buffered, with
// a 24-bit depth buffer, tracking the mouse with or without a button held. `parent` owns it
// (or the caller, without a parent). A viewer shows in one view at a time: a new one takes
// over from the previous. Viewer and view may be destroyed in either order.
QOpenGLWidget* CreateViewerWidget(TSceneViewer& viewer, QWidget* parent = nullptr);

}  // namespace kzmv
