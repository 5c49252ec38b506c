#pragma once
// A base mesh with a small hand-worked skeleton for the skinned mesh tests.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "meshes/base_mesh.h"
#include "meshes/skeleton_mesh_object.h"

namespace kzmv::testing {

inline constexpr float HalfPi = std::numbers::pi_v<float> / 2;

// Two bones, frame entries indexed by NodeId:
//
//   A (0): position (1, 2, 3), 90 degrees about z    model-space origin (1, 2, 3)
//   +- B (1): position (2, 0, 0), 90 degrees about x  origin (1, 4, 3)
//
// A turns its x axis onto model y and its y axis onto model -x; B turns its own y axis onto
// A's z, which is model z.
inline void BuildTwoBones(TSkeleton& skeleton) {
    TSkeletonBone& a = skeleton.RootBoneList.AddBone(0, "A");
    a.AddBone(1, "B");
    TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
    frame.PositionList.AppendXyz(1, 2, 3);
    frame.PositionList.AppendXyz(2, 0, 0);
    frame.RotationList.AppendXyz(0, 0, HalfPi);
    frame.RotationList.AppendXyz(HalfPi, 0, 0);
    // The bind pose, as the model reader leaves it.
    skeleton.ActiveFrame();
    skeleton.RootBoneList.UpdatePoseMatrices();
}

inline void ExpectXyzNear(const TXyz& actual, const TXyz& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One vertex through a pose with the plain formulas, one scalar operation after another: the
// point (x, y, z) x pose, and the direction (no translation), made unit length when `normalize`
// unless its length is zero. What every deformation path must give bit for bit.
inline void PlainSkinnedVertex(const TMat44& m, const TXyz& bindPosition, const TXyz& bindNormal, bool normalize,
                               TXyz& position, TXyz& normal) {
    position = TransformPoint(bindPosition, m);
    const TXyz& n = bindNormal;
    normal = {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0], n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
              n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
    const float squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    if (normalize && squared != 0) {
        const float scale = 1.0f / std::sqrt(squared);
        normal = {normal.x * scale, normal.y * scale, normal.z * scale};
    }
}

inline void ExpectXyzEq(const TXyz& actual, const TXyz& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

template <class Error, class Action>
void ExpectThrowMessage(Action action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

}  // namespace kzmv::testing
