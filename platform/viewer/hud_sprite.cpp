/*
 * Keeps a sprite's picture as RGBA with black keyed out, builds its OpenGL texture lazily at draw
 * time, and draws it as a flat quad over the viewport. SetImage marks the texture stale. RenderHud
 * saves the enables and attribute groups, has PrepareTexture rebuild a stale texture, draws
 * through DrawQuad at the viewport's size, then restores the state. ReleaseGraphicsHandles deletes
 * the texture and marks it stale, so the next draw, even in a new context, builds it again from
 * the kept picture.
 */
#include "platform/viewer/hud_sprite.h"

// GL_CLAMP_TO_EDGE is past 1.1: Windows' gl.h stops at 1.1.
#include <GL/glext.h>

#include "core/exceptions.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/render_context.h"
#include "platform/viewer/saved_enables.h"

namespace kzmv {

void THUDSprite::SetImage(const TTextureImage& image) {
    image_ = image;
    // Steps one RGBA pixel at a time, and the i + 3 bound skips a trailing partial pixel. For
    // example, (0,0,0,x) gets alpha 0 and (0,0,1,x) gets 255.
    for (std::size_t i = 0; i + 3 < image_.Rgba.size(); i += 4) {
        const bool black = image_.Rgba[i] == 0 && image_.Rgba[i + 1] == 0 && image_.Rgba[i + 2] == 0;
        image_.Rgba[i + 3] = black ? 0 : 255;
    }
    // Only the flag is set here; the texture is rebuilt inside the next draw, while a context is
    // current.
    textureStale_ = true;
    SignalChange();
}

void THUDSprite::PrepareTexture() {
    if (!textureStale_) return;
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    texture_ = 0;
    textureStale_ = false;
    // An empty picture leaves texture_ at 0, so RenderHud draws nothing.
    if (image_.Empty()) return;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Pixel for pixel at the sprite's own size, with no colour bleeding in from the edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The client pixel-store group is pushed so the caller's unpack alignment comes back after the
    // upload, which reads rows as tightly packed.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image_.Width, image_.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image_.Rgba.data());
    glPopClientAttrib();
}

void THUDSprite::RenderHud(TRenderContextInfo& rci) {
    Assert(rci.GLStates != nullptr);
    TGLStateCache& states = *rci.GLStates;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);

    // Enables are saved through the cache so that it matches OpenGL afterwards. They come back
    // when this object leaves scope, after glPopAttrib.
    const TSavedEnables<6> enables(states,
                                   {GL_DEPTH_TEST, GL_LIGHTING, GL_CULL_FACE, GL_TEXTURE_2D, GL_ALPHA_TEST, GL_BLEND});
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    PrepareTexture();
    // viewport[2] and viewport[3] are the viewport's width and height.
    if (texture_ != 0) DrawQuad(states, viewport[2], viewport[3]);
    glPopAttrib();
}

void THUDSprite::DrawQuad(TGLStateCache& states, int viewportWidth, int viewportHeight) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are swapped so y runs down from the top-left corner. In an 800x600 viewport,
    // (0,0) is top-left and (800,600) is bottom-right.
    glOrtho(0, viewportWidth, viewportHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    states.Disable(GL_DEPTH_TEST);
    states.Disable(GL_LIGHTING);
    states.Disable(GL_CULL_FACE);
    // The depth mask comes back with the pushed GL_DEPTH_BUFFER_BIT group.
    glDepthMask(GL_FALSE);
    states.Enable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Transparent pixels are left out; blending keeps any partly covered edge smooth.
    states.Enable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    states.Enable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);

    // Position is the centre. With Position (100,50) and a 16x16 size, the quad spans x 92 to 108
    // and y 42 to 58.
    const float left = Position.X() - Width / 2;
    const float top = Position.Y() - Height / 2;
    const float right = left + Width;
    const float bottom = top + Height;
    // The picture's first row is its bottom one.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(left, top);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glTexCoord2f(1, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(1, 1);
    glVertex2f(right, top);
    glEnd();

    // Pops modelview first, then projection, and leaves modelview as the current mode.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void THUDSprite::RenderObject(TRenderContextInfo& rci, bool, bool drawChildren) {
    // Passes false whatever the caller asks, so the base class never draws the sprite itself here.
    TSceneObject::RenderObject(rci, false, drawChildren);
}

void THUDSprite::ReleaseGraphicsHandles() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    texture_ = 0;
    // Stale, so a later draw creates the texture again from image_.
    textureStale_ = true;
    TSceneObject::ReleaseGraphicsHandles();
}

}  // namespace kzmv
