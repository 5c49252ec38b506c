#pragma once
// The plain scene objects of a view: light sources, the invisible dummy cube that serves as a
// target, and the XYZ grid of reference lines.
#include <cstdint>
#include <initializer_list>

#include "platform/scene/gl_state_cache.h"
#include "platform/scene/scene_objects.h"

namespace kzmv {

// A positional OpenGL light. The viewer sets every shining light of the scene before the
// scene is drawn, in tree order, on GL_LIGHT0 onwards (as many as the context offers); the
// light itself draws nothing.
class TLightSource : public TSceneObject {
public:
    TColor4 Ambient{0, 0, 0, 1};
    // White diffuse and specular light: the lit side of a material shows its own colours.
    TColor4 Diffuse{1, 1, 1, 1};
    TColor4 Specular{1, 1, 1, 1};
    float ConstAttenuation = 1;
    float LinearAttenuation = 0;
    float QuadraticAttenuation = 0;
    // 180 shines in every direction.
    float SpotCutOff = 180;
    bool Shining = true;

    // Sets OpenGL light `light` (GL_LIGHT0 + i) from this source, placed at its absolute
    // position under the modelview matrix in force (the view).
    void SetupLight(GLenum light) const;

    void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
};

// A marker object: an empty place in the scene to aim at or hang children on. It draws
// nothing of its own at run time.
class TDummyCube : public TSceneObject {
public:
    float CubeSize = 1;

    void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
};

// Where grid lines are sampled along one axis: Min, Min + Step, ... up to Max. A step that is
// not positive samples Min only.
struct TGridSampling {
    float Min = -10;
    float Max = 10;
    float Step = 1;

    int Count() const;
    float At(int index) const { return Min + Step * static_cast<float>(index); }
};

enum class TGridPart : std::uint8_t { gpX, gpY, gpZ };

// Unlit lines in the object's own space. Part gpX draws a line along x through every sampled
// (y, z), gpY along y through every (x, z), gpZ along z through every (x, y). Drawn directly
// each pass, so changed settings show at once.
class TXYZGrid : public TSceneObject {
public:
    TXYZGrid();

    TColor4 LineColor{0.5f, 0.5f, 0.5f, 1};
    TGridSampling XSamplingScale;
    TGridSampling YSamplingScale;
    TGridSampling ZSamplingScale;
    // Lines along x and along y by default.
    void SetParts(std::initializer_list<TGridPart> parts);
    bool HasPart(TGridPart part) const { return (parts_ & Bit(part)) != 0; }

    void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
    void EmitGeometry(TRenderContextInfo& rci) override;

private:
    static unsigned Bit(TGridPart part) { return 1u << static_cast<unsigned>(part); }
    unsigned parts_ = Bit(TGridPart::gpX) | Bit(TGridPart::gpY);
};

}  // namespace kzmv
