/*
 * Implements the drawing of the plain scene objects. Lights and dummy cubes skip drawing
 * themselves and only pass on to their children, while the grid draws unlit lines. SetupLight
 * copies a light source's fields into one OpenGL light. Count decides how many samples each axis
 * gets, and EmitGeometry emits one line for each sample combination of the chosen parts.
 */
#include "platform/viewer/scene_helpers.h"

#include <cmath>

#include "platform/scene/render_context.h"
#include "platform/viewer/saved_enables.h"

namespace kzmv {

// ---- TLightSource -----------------------------------------------------------------------

void TLightSource::SetupLight(GLenum light) const {
    const TXyz at = AbsolutePosition();
    // A w of 1 makes the light positional; the position is transformed by the modelview matrix
    // current at this call.
    const GLfloat position[4] = {at.x, at.y, at.z, 1};
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_AMBIENT, Ambient.data());
    glLightfv(light, GL_DIFFUSE, Diffuse.data());
    glLightfv(light, GL_SPECULAR, Specular.data());
    glLightf(light, GL_CONSTANT_ATTENUATION, ConstAttenuation);
    glLightf(light, GL_LINEAR_ATTENUATION, LinearAttenuation);
    glLightf(light, GL_QUADRATIC_ATTENUATION, QuadraticAttenuation);
    glLightf(light, GL_SPOT_CUTOFF, SpotCutOff);
}

void TLightSource::RenderObject(TRenderContextInfo& rci, bool, bool drawChildren) {
    TSceneObject::RenderObject(rci, false, drawChildren);
}

// ---- TDummyCube -------------------------------------------------------------------------

void TDummyCube::RenderObject(TRenderContextInfo& rci, bool, bool drawChildren) {
    TSceneObject::RenderObject(rci, false, drawChildren);
}

// ---- TXYZGrid ---------------------------------------------------------------------------

int TGridSampling::Count() const {
    // The negated comparisons also catch NaN. A non-positive Step, or Max below Min, gives one
    // sample at Min. With Min -10, Max 10 and Step 1, 20 + 1e-4 floors to 20, giving 21 samples.
    if (!(Step > 0) || !(Max >= Min)) return 1;
    // A small tolerance keeps Max itself when (Max - Min) / Step is whole but rounds below.
    return static_cast<int>(std::floor((Max - Min) / Step + 1e-4f)) + 1;
}

TXYZGrid::TXYZGrid() { SetDirectDraw(true); }

void TXYZGrid::SetParts(std::initializer_list<TGridPart> parts) {
    // Replaces the parts rather than adding to them: an empty list clears them all, and a
    // duplicate sets the same bit once.
    parts_ = 0;
    for (TGridPart part : parts) parts_ |= Bit(part);
    SignalChange();
}

void TXYZGrid::RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
    // Without a state cache the grid itself is not drawn, though its children still are.
    if (drawSelf && rci.GLStates != nullptr) {
        // Lines take their colour as given, unlit and untextured.
        const TSavedEnables<2> enables(*rci.GLStates, {GL_LIGHTING, GL_TEXTURE_2D});
        rci.GLStates->Disable(GL_LIGHTING);
        rci.GLStates->Disable(GL_TEXTURE_2D);
        // Keeps the caller's current colour, which EmitGeometry overwrites with LineColor.
        glPushAttrib(GL_CURRENT_BIT);
        DrawGeometry(rci);
        glPopAttrib();
    }
    TSceneObject::RenderObject(rci, false, drawChildren);
}

void TXYZGrid::EmitGeometry(TRenderContextInfo&) {
    const TGridSampling& xs = XSamplingScale;
    const TGridSampling& ys = YSamplingScale;
    const TGridSampling& zs = ZSamplingScale;
    glColor4fv(LineColor.data());
    // Each line is a vertex pair. With default sampling, gpX alone gives 21 y values times 21 z
    // values, so 441 lines.
    glBegin(GL_LINES);
    if (HasPart(TGridPart::gpX)) {
        for (int j = 0; j < ys.Count(); ++j)
            for (int k = 0; k < zs.Count(); ++k) {
                glVertex3f(xs.Min, ys.At(j), zs.At(k));
                glVertex3f(xs.Max, ys.At(j), zs.At(k));
            }
    }
    if (HasPart(TGridPart::gpY)) {
        for (int i = 0; i < xs.Count(); ++i)
            for (int k = 0; k < zs.Count(); ++k) {
                glVertex3f(xs.At(i), ys.Min, zs.At(k));
                glVertex3f(xs.At(i), ys.Max, zs.At(k));
            }
    }
    if (HasPart(TGridPart::gpZ)) {
        for (int i = 0; i < xs.Count(); ++i)
            for (int j = 0; j < ys.Count(); ++j) {
                glVertex3f(xs.At(i), ys.At(j), zs.Min);
                glVertex3f(xs.At(i), ys.At(j), zs.Max);
            }
    }
    glEnd();
}

}  // namespace kzmv
