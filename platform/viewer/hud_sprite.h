#pragma once
// A picture laid over the finished 3D view at a fixed place in viewport pixels. The viewer
// draws every visible sprite after the whole scene, without depth test, so the 3D objects
// never cover it; in the 3D pass the sprite draws only its children.
#include <GL/gl.h>

#include "platform/scene/gl_state_cache.h"
#include "platform/scene/materials.h"
#include "platform/scene/scene_objects.h"

namespace kzmv {

class THUDSprite : public TSceneObject {
public:
    // Position.X() and Position.Y() give the sprite's centre in viewport pixels from the
    // top-left corner, y downwards. Width and Height are its size in pixels.
    float Width = 16;
    float Height = 16;

    // The picture, with exactly black pixels made fully transparent and all others opaque;
    // the texture is built again from it at the next draw.
    void SetImage(const TTextureImage& image);
    const TTextureImage& Image() const { return image_; }

    // Draws the sprite into the current context's viewport: pixel projection, no depth test,
    // no lighting or culling, the texture in replace mode with its transparent pixels left
    // out. Every state it changes is restored. Needs rci.GLStates.
    void RenderHud(TRenderContextInfo& rci);

    void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
    // Deletes the texture; run it while the context drawn into is current.
    void ReleaseGraphicsHandles() override;

private:
    void PrepareTexture();
    void DrawQuad(TGLStateCache& states, int viewportWidth, int viewportHeight);

    TTextureImage image_;
    GLuint texture_ = 0;
    bool textureStale_ = true;
};

}  // namespace kzmv
