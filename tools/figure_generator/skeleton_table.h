// The figure's 27 bones and its reference frame, and their bind pose.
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

inline constexpr int kBoneCount = 27;

// Rows in node-number order; every parent comes before its children.
const std::array<BoneRow, kBoneCount>& boneTable();

// Row-vector affine matrix: p' = p * M, translation in row 3.
struct Mat44 {
    double m[4][4];
};

Mat44 multiply(const Mat44& a, const Mat44& b);
// The local matrix of a frame entry: rotate about x, then y, then z, then move.
Mat44 localMatrix(const BoneRow& row);
// Model-space pose of every bone: local x parent pose, down the tree.
std::array<Mat44, kBoneCount> bindPoses();
Vec3 transformPoint(Vec3 p, const Mat44& m);

// The text up to the skeleton section's "end", without a line break after it.
std::string skeletonText();

}  // namespace figure
