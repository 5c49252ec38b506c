#pragma once
// --fit: where the camera must stand on its line of sight for the whole figure to be seen.
#include <array>
#include <vector>

#include "meshes/actor.h"
#include "platform/viewer/camera.h"
#include "tools/kzmv507-render/render_options.h"

namespace kzmv::render {

// The share of the picture's width and height the figure may fill; the rest is margin.
inline constexpr double FitShare = 0.9;

// The corners of the box around the figure's vertices as it stands, in scene space.
std::array<TXyz, 8> BoxCorners(const TActor& actor);

// The distance from the orbit's centre (the origin) at which a camera looking along the orbit's
// line of sight, through `frustum`, sees every point within FitShare of the picture and beyond
// its near plane. The orbit's own distance is not used.
double FitDistance(const TOrbit& orbit, const std::vector<TXyz>& points, const TFrustum& frustum);

}  // namespace kzmv::render
