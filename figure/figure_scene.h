#pragma once
// The figure's 3D scene with its stored settings, and the figure's model: what the window
// shows in its view, built the same way for the window and for pictures drawn without one.
// Nothing here needs a window system.
#include <memory>

#include "meshes/actor.h"
#include "platform/viewer/camera.h"
#include "platform/viewer/hud_sprite.h"
#include "platform/viewer/scene_helpers.h"

namespace kzmv {

class TMaterialLibrary;

// The scene and links to its objects, which it owns. The objects are in the scene's child
// order, which is also their drawing order.
struct TFigureScene {
    std::unique_ptr<TScene> Scene;
    TLightSource* LightSource1 = nullptr;
    TLightSource* LightSource2 = nullptr;
    TActor* Actor1 = nullptr;
    TDummyCube* DummyCube1 = nullptr;
    TXYZGrid* XYZGrid1 = nullptr;
    THUDSprite* HUDSprite1 = nullptr;
    TCamera* Camera1 = nullptr;
};

// Where the camera stands at start-up (and after Home in the window).
inline constexpr TXyz CameraStartPosition{0, 10, 60};

// Two lights, the actor (using `library`, which must outlive the scene), the camera's target,
// the hidden grid, the banner sprite (from the embedded bitmap "BANNER") and the camera, each
// with the window's stored settings. The actor is empty: LoadFigure fills it.
TFigureScene BuildFigureScene(TMaterialLibrary& library);

// The figure from the embedded SMD text "BELMORISMD", read as "belmori.smd": skeleton, mesh,
// the animation "belmori" and one material per texture, each texture file read at once
// (relative names from the current folder, or through the library's OnTextureNeeded).
void LoadFigure(TActor& actor);
// The reference frame from the embedded SMD text "WALKHMSMD", appended as "walkhm.smd".
void AppendReferenceFrame(TActor& actor);

}  // namespace kzmv
