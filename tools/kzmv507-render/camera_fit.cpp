#include "tools/kzmv507-render/camera_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/kzmv507-render/figure_renderer.h"

namespace kzmv::render {
namespace {

struct TAxes {
    TXyz Forward, Side, Up;
};

// The camera's axes as its view matrix makes them: towards the centre, with +y as the upward hint.
TAxes CameraAxes(const TOrbit& orbit) {
    TOrbit unit = orbit;
    unit.Distance = 1;
    const TXyz away = OrbitPosition(unit);
    const TXyz forward = away * -1.0f;
    const TXyz side = Cross(forward, TXyz{0, 1, 0});
    const TXyz sideUnit = side * (1 / Length(side));
    return {forward, sideUnit, Cross(sideUnit, forward)};
}

}  // namespace

std::array<TXyz, 8> BoxCorners(const TActor& actor) {
    constexpr float Huge = std::numeric_limits<float>::max();
    TXyz low{Huge, Huge, Huge}, high{-Huge, -Huge, -Huge};
    const TMat44 matrix = actor.AbsoluteMatrix();
    const TMeshObjectList& objects = actor.MeshObjects();
    for (int o = 0; o < objects.Count(); ++o) {
        const TMeshObject& object = objects[o];
        if (!object.Shown) continue;
        for (int v = 0; v < object.VertexPositions.Count(); ++v) {
            const TXyz p = TransformPoint(object.VertexPositions.ItemAt(v), matrix);
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    if (low.x > high.x) low = high = TXyz{};  // nothing shown: a point at the centre
    std::array<TXyz, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[std::size_t(i)] = {(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
    return corners;
}

double FitDistance(const TOrbit& orbit, const std::vector<TXyz>& points, const TFrustum& frustum) {
    const TAxes axes = CameraAxes(orbit);
    // A point at depth z (from the camera) is within the picture while |side| <= z * spreadX.
    const double spreadX = double(frustum.Right) / frustum.Near * FitShare;
    const double spreadY = double(frustum.Top) / frustum.Near * FitShare;
    double distance = 0;
    for (const TXyz& p : points) {
        // With the camera at distance D from the centre, the point's depth is D + along.
        const double along = Dot(p, axes.Forward);
        const double side = std::abs(Dot(p, axes.Side));
        const double up = std::abs(Dot(p, axes.Up));
        distance = std::max({distance, side / spreadX - along, up / spreadY - along, frustum.Near * 2.0 - along});
    }
    return distance;
}

}  // namespace kzmv::render
