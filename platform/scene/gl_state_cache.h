#pragma once
// The OpenGL state of one context as the drawing code last set it, so that repeated
// requests for the state already in force send nothing. Create it while its context is
// current: it reads the context's capabilities then. Code that draws through the cache
// changes enable states through it too (or inside PushEnableState / PopEnableState);
// otherwise the cache's knowledge goes stale.
#include <GL/gl.h>

#include <array>
#include <unordered_map>
#include <vector>

#include "platform/scene/gl_capabilities.h"

namespace kzmv {

using TColor4 = std::array<float, 4>;

// The colours and shininess glMaterial sets for front and back faces.
struct TMaterialColors {
    TColor4 Ambient{0.2f, 0.2f, 0.2f, 1.0f};
    TColor4 Diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    TColor4 Specular{0.0f, 0.0f, 0.0f, 1.0f};
    TColor4 Emission{0.0f, 0.0f, 0.0f, 1.0f};
    float Shininess = 0.0f;

    bool operator==(const TMaterialColors&) const = default;
};

class TGLStateCache {
public:
    TGLStateCache();

    const TGLCapabilities& Capabilities() const { return capabilities_; }
    TTexCoordRouting& TexCoordRouting() { return texCoordRouting_; }

    // glEnable / glDisable, skipped when the cache knows the capability is already so.
    void Enable(GLenum capability);
    void Disable(GLenum capability);
    void SetEnabled(GLenum capability, bool on) { on ? Enable(capability) : Disable(capability); }

    // glPushAttrib(GL_ENABLE_BIT) / glPopAttrib, with the cache's knowledge saved and restored
    // alongside, so that what is enabled between them does not leave the cache wrong.
    void PushEnableState();
    void PopEnableState();

    // Front-face winding; a fresh context winds counter-clockwise.
    GLenum FrontFace() const { return frontFace_; }
    void SetFrontFace(GLenum mode);
    // Counter-clockwise becomes clockwise and back.
    void InvertFrontFace();

    // glMaterialfv for front and back faces, skipped when those colours are known in force.
    void SetMaterialColors(const TMaterialColors& colors);
    // Colour tracking or other direct calls changed the material colours behind the cache.
    void ResetMaterialColors() { materialColorsKnown_ = false; }

private:
    TGLCapabilities capabilities_;
    TTexCoordRouting texCoordRouting_;
    std::unordered_map<GLenum, bool> enabled_;
    std::vector<std::unordered_map<GLenum, bool>> savedEnabled_;
    GLenum frontFace_ = GL_CCW;
    bool materialColorsKnown_ = false;
    TMaterialColors materialColors_;
};

}  // namespace kzmv
