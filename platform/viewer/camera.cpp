/*
 * Computes the camera's projection and view and moves it around its target. Frustum and field of
 * view follow from the focal length and the pixel size of the view. ViewMatrix builds a look-at
 * matrix from the absolute matrix and the target. OrbitAroundTarget and ScaleDistanceToTarget work
 * out a new absolute position and convert it into the parent's space before writing Position,
 * which signals the change. The target link is kept through free notification.
 */
#include "platform/viewer/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kzmv {

namespace {

constexpr float DegreesToRadians = std::numbers::pi_v<float> / 180.0f;
constexpr float RadiansToDegrees = 180.0f / std::numbers::pi_v<float>;
// Pitch limits of the orbit, short of the poles so the view never flips.
constexpr float LowestPitch = 0.025f;
// This is pi minus 0.025, so both poles are kept at the same margin.
constexpr float HighestPitch = 3.1165926f;

TXyz Normalized(const TXyz& v) {
    const float length = Length(v);
    return length > 0 ? v * (1.0f / length) : v;
}

// Right-hand rotation of v about the unit axis by angle radians (Rodrigues' formula).
TXyz RotatedAbout(const TXyz& v, const TXyz& axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return v * c + Cross(axis, v) * s + axis * (Dot(axis, v) * (1 - c));
}

TXyz Row(const TMat44& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

}  // namespace

TCamera::TCamera() = default;
TCamera::~TCamera() = default;

void TCamera::SetTargetObject(TSceneObject* target) {
    if (target == target_) return;
    if (target_ != nullptr) target_->RemoveFreeNotification(*this);
    target_ = target;
    if (target_ != nullptr) target_->FreeNotification(*this);
    SignalChange();
}

void TCamera::RemovalNotice(TComponent& component) {
    if (&component == target_) target_ = nullptr;
    TSceneObject::RemovalNotice(component);
}

float TCamera::NearPlane(int width, int height) const {
    // The 1 keeps a zero-sized view from dividing by zero.
    const float larger = static_cast<float>(std::max({width, height, 1}));
    // For FocalLength 50 and an 800 x 600 view: 50 x 2 x 96 / (25.4 x 800) is about 0.472.
    return FocalLength * 2.0f * 96.0f / (25.4f * larger);
}

TFrustum TCamera::Frustum(int width, int height) const {
    const float larger = static_cast<float>(std::max({width, height, 1}));
    // The larger side spans one unit: 800 x 600 gives half widths 0.5 and 0.375.
    const float halfWidth = 0.5f * static_cast<float>(std::max(width, 1)) / larger;
    const float halfHeight = 0.5f * static_cast<float>(std::max(height, 1)) / larger;
    const float nearPlane = NearPlane(width, height);
    return {-halfWidth, halfWidth, -halfHeight, halfHeight, nearPlane, nearPlane + DepthOfView};
}

TFieldOfView TCamera::FieldOfView(int width, int height) const {
    const TFrustum f = Frustum(width, height);
    // The half widths over the near distance give half angles; with the numbers above the
    // horizontal angle is about 93 degrees.
    return {2.0f * std::atan(f.Right / f.Near) * RadiansToDegrees, 2.0f * std::atan(f.Top / f.Near) * RadiansToDegrees};
}

TMat44 TCamera::ViewMatrix() const {
    const TMat44 absolute = AbsoluteMatrix();
    const TXyz eye = Row(absolute, 3);
    // In the absolute matrix, row 1 is the scaled Up, row 2 the scaled Direction and row 3 the
    // position.
    TXyz forward = target_ != nullptr ? target_->AbsolutePosition() - eye : Row(absolute, 2);
    // A camera sitting on its target looks along its own direction.
    if (Length(forward) < 1e-6f) forward = Row(absolute, 2);
    forward = Normalized(forward);
    // Side is forward x up, so it vanishes when Up lies along the line of sight.
    TXyz side = Cross(forward, Normalized(Row(absolute, 1)));
    // Up along the line of sight: any side axis keeps the matrix usable.
    side = Length(side) < 1e-6f ? TXyz{1, 0, 0} : Normalized(side);
    // Up is rebuilt from side and forward so that the three axes are perpendicular even when the
    // Up hint is tilted.
    const TXyz up = Cross(side, forward);

    // Columns: side, up, -forward; the translation moves the eye to the origin.
    TMat44 view = IdentityMatrix;
    const TXyz columns[3] = {side, up, forward * -1.0f};
    for (int c = 0; c < 3; ++c) {
        view.m[0][c] = columns[c].x;
        view.m[1][c] = columns[c].y;
        view.m[2][c] = columns[c].z;
        // The translation is minus each axis dotted with the eye, which maps the eye to the
        // origin.
        view.m[3][c] = -Dot(columns[c], eye);
    }
    return view;
}

void TCamera::OrbitAroundTarget(float pitchDelta, float turnDelta) {
    if (target_ == nullptr) return;
    const TXyz target = target_->AbsolutePosition();
    const TMat44 absolute = AbsoluteMatrix();
    const TXyz position = Row(absolute, 3);
    const TXyz up = Normalized(Row(absolute, 1));

    const TXyz offset = position - target;
    const float distance = Length(offset);
    // A camera on its target has no direction to orbit along.
    if (distance == 0) return;
    const TXyz toCamera = offset * (1.0f / distance);

    const TXyz cross = Cross(up, toCamera);
    // When the camera lies on the up axis the cross product vanishes, and the x axis stands in for
    // the right axis.
    const TXyz right = Length(cross) < 0.001f ? TXyz{1, 0, 0} : Normalized(cross);
    // Clamped so rounding can never give a NaN from a dot product just beyond +-1.
    const float currentPitch = std::acos(std::clamp(Dot(up, toCamera), -1.0f, 1.0f));
    // Pitch is the angle from the up axis: 0 is above the target along up and pi is below it.
    const float pitch = std::clamp(currentPitch + pitchDelta * DegreesToRadians, LowestPitch, HighestPitch);

    // Rotating up about right turns it towards the camera's side, so the result lies at the new
    // pitch in the same vertical plane.
    const TXyz pitched = RotatedAbout(up, right, pitch);
    // A turn about up changes the heading but keeps the pitch.
    const TXyz turned = RotatedAbout(pitched, up, turnDelta * DegreesToRadians);
    const TXyz moved = target + turned * distance;

    TVector4f local{moved.x, moved.y, moved.z, 1};
    // Position is held in the parent's space, so the absolute point is brought back into it.
    if (Parent() != nullptr) local = Parent()->AbsoluteToLocal(local);
    Position.SetPoint(local.x, local.y, local.z);
}

void TCamera::ScaleDistanceToTarget(float factor, float nearest, float farthest) {
    if (target_ == nullptr) return;
    const TXyz target = target_->AbsolutePosition();
    const TXyz offset = Row(AbsoluteMatrix(), 3) - target;
    const float distance = Length(offset);
    if (distance == 0) return;
    // For example, distance 10, factor 0.5 and nearest 6 give 6.
    const float scaled = std::clamp(distance * factor, nearest, farthest);
    const TXyz moved = target + offset * (scaled / distance);

    TVector4f local{moved.x, moved.y, moved.z, 1};
    if (Parent() != nullptr) local = Parent()->AbsoluteToLocal(local);
    Position.SetPoint(local.x, local.y, local.z);
}

void TCamera::RenderObject(TRenderContextInfo& rci, bool, bool drawChildren) {
    // drawSelf is always passed as false, so only the children are drawn.
    TSceneObject::RenderObject(rci, false, drawChildren);
}

}  // namespace kzmv
