#pragma once
// The record one render pass hands to everything it draws.
namespace kzmv {

class TGLStateCache;
class TMaterialLibrary;

struct TRenderContextInfo {
    // The library whose materials the drawn meshes name, or none (then no material switches).
    TMaterialLibrary* MaterialLibrary = nullptr;
    // The library whose materials serve as light maps on texture unit 1, or none.
    TMaterialLibrary* LightmapLibrary = nullptr;
    // A pass that draws depth or picking only: no materials, colours or texture coordinates.
    bool IgnoreMaterials = false;
    // The viewer's face-culling setting; drawing that changes culling brings it back to this.
    bool FaceCulling = true;
    // Meshes send their corner-indexed face groups one call per corner, the plain way, instead
    // of from vertex arrays: the same pictures, for the tests that compare the two.
    bool CornerByCorner = false;
    // The state cache of the context drawn into; drawing needs one.
    TGLStateCache* GLStates = nullptr;
};

}  // namespace kzmv
