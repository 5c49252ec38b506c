#pragma once
// Puts a viewer's OpenGL view into the place a form keeps for it.
namespace kzmv {

class TSceneViewer;
class TViewerHost;

// The view fills the host and follows its size; mouse input on it goes to the host's
// handlers. The host owns the view.
void PlaceViewer(TSceneViewer& viewer, TViewerHost& host);

}  // namespace kzmv
