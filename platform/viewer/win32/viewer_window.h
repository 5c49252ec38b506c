#pragma once
// The window-system side of a TSceneViewer on Windows: a child window that shows the viewer's
// frames and hands its mouse input to the host it is placed in.
#include "platform/win32/win32_api.h"

namespace kzmv {

class TSceneViewer;

// Makes the view of `viewer` inside `parent` (hidden until placed). Its OpenGL context is a
// WGL compatibility context with a 24-bit depth buffer; the window owns it and goes with its
// parent. A viewer shows in one view at a time: a new one takes over from the previous.
// Viewer and view may be destroyed in either order.
HWND CreateViewerWindow(TSceneViewer& viewer, HWND parent);

}  // namespace kzmv
