// The figure's 27 bones and its reference frame.
#pragma once

#include <array>
#include <string>

#include "geometry.h"

namespace figure {

struct BoneRow {
    int id;
    const char* name;
    int parent;  // -1 for a top-level bone
    std::array<double, 3> position;
    std::array<double, 3> rotation;  // Euler angles in radians, x then y then z
};

inline constexpr int BoneCount = 27;

// The text up to the skeleton section's "end", without a line break after it.
std::string skeletonText();

}  // namespace figure
