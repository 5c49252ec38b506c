/*
 * Each setter compares the request with what it last sent and calls OpenGL only on a change; a
 * capability the cache has not seen yet is always sent once. PushEnableState copies the enable map
 * onto a stack and PopEnableState takes it back, in step with glPushAttrib and glPopAttrib.
 */
#include "platform/scene/gl_state_cache.h"

#include "core/exceptions.h"

namespace kzmv {

TGLStateCache::TGLStateCache() : capabilities_(TGLCapabilities::Detect()) {}

void TGLStateCache::Enable(GLenum capability) {
    auto known = enabled_.find(capability);
    if (known != enabled_.end() && known->second) return;
    glEnable(capability);
    enabled_[capability] = true;
}

void TGLStateCache::Disable(GLenum capability) {
    auto known = enabled_.find(capability);
    if (known != enabled_.end() && !known->second) return;
    glDisable(capability);
    enabled_[capability] = false;
}

void TGLStateCache::PushEnableState() {
    glPushAttrib(GL_ENABLE_BIT);
    savedEnabled_.push_back(enabled_);
}

void TGLStateCache::PopEnableState() {
    // Every pop needs an earlier push; the assertion is checked before glPopAttrib runs.
    Assert(!savedEnabled_.empty());
    glPopAttrib();
    enabled_ = std::move(savedEnabled_.back());
    savedEnabled_.pop_back();
}

void TGLStateCache::SetFrontFace(GLenum mode) {
    Assert(mode == GL_CCW || mode == GL_CW);
    if (mode == frontFace_) return;
    glFrontFace(mode);
    frontFace_ = mode;
}

void TGLStateCache::InvertFrontFace() { SetFrontFace(frontFace_ == GL_CCW ? GL_CW : GL_CCW); }

void TGLStateCache::SetMaterialColors(const TMaterialColors& colors) {
    // Before the first call, or after ResetMaterialColors, the colours are sent even when they
    // equal the stored ones.
    if (materialColorsKnown_ && colors == materialColors_) return;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.Ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colors.Diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.Specular.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, colors.Emission.data());
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, colors.Shininess);
    materialColors_ = colors;
    materialColorsKnown_ = true;
}

}  // namespace kzmv
