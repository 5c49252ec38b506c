#pragma once
// The camera: a scene object that looks at its target (or along its Direction without one)
// through a perspective made like a lens of FocalLength millimetres whose image plane is the
// view at 96 dots per inch.
#include "platform/scene/scene_objects.h"

namespace kzmv {

// The perspective of one view size: glFrustum's six values.
struct TFrustum {
    float Left = 0, Right = 0, Bottom = 0, Top = 0, Near = 0, Far = 0;
};

// Full opening angles of the view in degrees.
struct TFieldOfView {
    float Horizontal = 0;
    float Vertical = 0;
};

class TCamera : public TSceneObject {
public:
    TCamera();
    ~TCamera() override;

    float FocalLength = 50;
    // Depth of the visible space beyond the near plane.
    float DepthOfView = 500;

    // The object the camera aims at, or none. A non-owning link that empties itself when the
    // target is destroyed.
    TSceneObject* TargetObject() const { return target_; }
    void SetTargetObject(TSceneObject* target);

    // Distance of the near plane for a view of width x height pixels:
    // FocalLength x 2 x 96 / (25.4 x max(width, height)).
    float NearPlane(int width, int height) const;
    // The near plane spans width / max and height / max units, centred on the line of sight;
    // the far plane lies DepthOfView beyond the near one.
    TFrustum Frustum(int width, int height) const;
    TFieldOfView FieldOfView(int width, int height) const;

    // The modelview matrix of the view (row-vector convention, ready for glLoadMatrixf): from
    // the absolute position towards the target's absolute position, or along the absolute
    // Direction without a target, with the absolute Up as the upward hint.
    TMat44 ViewMatrix() const;

    // Moves the camera on the sphere around its target, keeping its distance: the pitch
    // (degrees) tilts towards the pole opposite the camera's up axis, the turn (degrees)
    // rotates about the up axis counter-clockwise seen from above. The pitch stops 0.025 rad
    // short of either pole. Does nothing without a target. Direction and Up are kept.
    void OrbitAroundTarget(float pitchDelta, float turnDelta);
    // Moves the camera along the line to its target so that its distance becomes the present
    // one times `factor`, kept within [nearest, farthest]. The direction from the target is
    // kept, so the view only grows or shrinks. Does nothing without a target or on it.
    void ScaleDistanceToTarget(float factor, float nearest, float farthest);

    // The camera draws nothing of its own.
    void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

protected:
    void RemovalNotice(TComponent& component) override;

private:
    TSceneObject* target_ = nullptr;
};

}  // namespace kzmv
