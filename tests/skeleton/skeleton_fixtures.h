#pragma once
// Shared helpers of the skeleton tests: a small hand-computed skeleton, a fake owner mesh and
// matrix comparisons.
#include <gtest/gtest.h>

#include <numbers>

#include "skeleton/skeleton.h"

namespace kzmv::testing {

inline constexpr float HalfPi = std::numbers::pi_v<float> / 2;

inline void ExpectMatrixNear(const TMat44& actual, const TMat44& expected, float tolerance = 1e-5f) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_NEAR(actual.m[row][col], expected.m[row][col], tolerance) << "row " << row << " col " << col;
}

inline void ExpectMatrixEq(const TMat44& actual, const TMat44& expected) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(actual.m[row][col], expected.m[row][col]) << "row " << row << " col " << col;
}

inline void ExpectXyzNear(const TXyz& actual, const TXyz& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline TXyz Origin(const TMat44& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// The mesh that owns a skeleton, reduced to what the skeleton asks of it.
class FakeOwnerMesh : public TSkeletonOwner {
public:
    int MeshObjects = 1;
    TMat44 Absolute = IdentityMatrix;
    int ApplyCalls = 0;
    bool LastNormalize = false;

    int MeshObjectCount() const override { return MeshObjects; }
    void ApplyActiveFrameToSkinnedMeshes(bool normalize) override {
        ++ApplyCalls;
        LastNormalize = normalize;
    }
    TMat44 AbsoluteMatrix() const override { return Absolute; }
};

// Four bones, frame entries indexed by NodeId:
//
//   A (0): position (1, 0, 0), 90 degrees about z     model-space origin (1, 0, 0)
//   +- B (1): position (2, 0, 0), no rotation          origin (1, 2, 0)
//   |  +- C (2): position (0, 3, 0), 90 degrees about x origin (-2, 2, 0)
//   +- D (3): position (0, 0, 5), 90 degrees about y   origin (1, 0, 5)
//
// A turns its children's x axis onto y and their y axis onto -x.
inline void BuildFourBones(TSkeleton& skeleton) {
    TSkeletonBone& a = skeleton.RootBoneList.AddBone(0, "A");
    TSkeletonBone& b = a.AddBone(1, "B");
    b.AddBone(2, "C");
    a.AddBone(3, "D");
    TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
    frame.Name = "bind";
    frame.PositionList.AppendXyz(1, 0, 0);
    frame.PositionList.AppendXyz(2, 0, 0);
    frame.PositionList.AppendXyz(0, 3, 0);
    frame.PositionList.AppendXyz(0, 0, 5);
    frame.RotationList.AppendXyz(0, 0, HalfPi);
    frame.RotationList.AppendXyz(0, 0, 0);
    frame.RotationList.AppendXyz(HalfPi, 0, 0);
    frame.RotationList.AppendXyz(0, HalfPi, 0);
}

}  // namespace kzmv::testing
