// The active frame: creation, replacement by stored frames and blends, deformation,
// colliders, copying between skeletons and clearing.
#include <cmath>

#include "skeleton/skeleton.h"
#include "tests/skeleton/skeleton_fixtures.h"

namespace kzmv {
namespace {

using testing::BuildFourBones;
using testing::ExpectMatrixEq;
using testing::ExpectXyzNear;
using testing::FakeOwnerMesh;
using testing::Origin;

// √0.5 ≈ 0.7071 is the z and w component of a unit quaternion for a 90 degree turn about z,
// because sin(45°) and cos(45°) both equal it.
const float Sqrt2Half = std::sqrt(0.5f);

// Two stored Euler frames of two entries each:
//   frame 0: positions (1, 2, 3) (4, 5, 6), rotations (0.1, 0.2, 0.3) (0, 0, 0)
//   frame 1: positions (3, 2, 1) (0, 1, 0), rotations (0, 0, 1) (0.5, 0, 0)
void AddTwoEulerFrames(TSkeleton& skeleton) {
    // Positions and rotations are appended in step, so entry i of each list describes the same
    // joint.
    TSkeletonFrame& f0 = skeleton.StoredFrames.AddFrame();
    f0.PositionList.AppendXyz(1, 2, 3);
    f0.PositionList.AppendXyz(4, 5, 6);
    f0.RotationList.AppendXyz(0.1f, 0.2f, 0.3f);
    f0.RotationList.AppendXyz(0, 0, 0);
    TSkeletonFrame& f1 = skeleton.StoredFrames.AddFrame();
    f1.PositionList.AppendXyz(3, 2, 1);
    f1.PositionList.AppendXyz(0, 1, 0);
    f1.RotationList.AppendXyz(0, 0, 1);
    f1.RotationList.AppendXyz(0.5f, 0, 0);
}

// Exact comparison, used where values are plain copies or come from arithmetic that is exact in
// float, such as halving these small numbers.
void ExpectXyzEq(const TXyz& actual, const TXyz& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Each quaternion component is compared within 1e-5, because blended and multiplied orientations
// are not exact.
void ExpectQuatNear(const TQuatXyzw& actual, const TQuatXyzw& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

// ---- ActiveFrame and ActivateStoredFrame --------------------------------------------------

TEST(ActiveFrame, IsACopyOfStoredFrameZeroMadeOnce) {
    // The active frame is created on the first call to ActiveFrame, as a separate copy of stored
    // frame 0. Later calls return the same object, and an edit on either side does not reach the
    // other.
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    // No active frame exists before the first call, so ActiveFrame creates it on demand.
    EXPECT_FALSE(skeleton.HasActiveFrame());
    TSkeletonFrame& active = skeleton.ActiveFrame();
    EXPECT_EQ(&skeleton.ActiveFrame(), &active);
    EXPECT_NE(&active, skeleton.StoredFrames.FrameAt(0));
    // The copy is not linked to a parent list.
    EXPECT_EQ(active.ParentList, nullptr);
    ASSERT_EQ(active.PositionList.Count(), 2);
    ExpectXyzEq(active.RotationList[0], {0.1f, 0.2f, 0.3f});

    // Stored frame 0 is changed after the active frame was made; the active frame keeps the old
    // values, which shows the copy was taken once, at creation.
    skeleton.StoredFrames.FrameAt(0)->RotationList.StoreAt(0, {9, 9, 9});
    skeleton.StoredFrames.FrameAt(0)->PositionList.StoreAt(1, {9, 9, 9});
    ExpectXyzEq(skeleton.ActiveFrame().RotationList[0], {0.1f, 0.2f, 0.3f});
    ExpectXyzEq(skeleton.ActiveFrame().PositionList[1], {4, 5, 6});

    // The check also holds the other way: writing to the active frame leaves the stored frame
    // unchanged.
    active.RotationList.StoreAt(1, {1, 1, 1});
    ExpectXyzEq(skeleton.StoredFrames.FrameAt(0)->RotationList[1], {0, 0, 0});
}

// With no stored frames the active frame has empty lists, and posing the single bone gives it an
// identity pose matrix.
TEST(ActiveFrame, WithoutStoredFramesIsEmpty) {
    TSkeleton skeleton;
    skeleton.RootBoneList.AddBone(0, "lonely");
    TSkeletonFrame& active = skeleton.ActiveFrame();
    EXPECT_EQ(active.PositionList.Count(), 0);
    EXPECT_EQ(active.RotationList.Count(), 0);
    skeleton.RootBoneList.UpdatePoseMatrices();
    ExpectMatrixEq(skeleton.RootBoneList.BoneAt(0)->PoseMatrix, IdentityMatrix);
}

TEST(ActivateStoredFrame, ReplacesTheActiveFrameByACopy) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    skeleton.StoredFrames.FrameAt(1)->Name = "second";
    // Builds local matrices on the old active frame, so the test can check that they are not
    // carried over to the new one.
    skeleton.ActiveFrame().LocalMatrices();
    // Replaces the active frame with a copy of stored frame 1, including its Name, without a
    // parent list and without cached local matrices.
    skeleton.ActivateStoredFrame(*skeleton.StoredFrames.FrameAt(1));
    TSkeletonFrame& active = skeleton.ActiveFrame();
    EXPECT_NE(&active, skeleton.StoredFrames.FrameAt(1));
    EXPECT_EQ(active.Name, "second");
    EXPECT_EQ(active.ParentList, nullptr);
    EXPECT_FALSE(active.HasLocalMatrices());
    ExpectXyzEq(active.RotationList[1], {0.5f, 0, 0});

    // The active frame itself may be handed in.
    skeleton.ActivateStoredFrame(skeleton.ActiveFrame());
    // Handing in the active frame itself keeps its values and its name.
    ExpectXyzEq(skeleton.ActiveFrame().RotationList[1], {0.5f, 0, 0});
    EXPECT_EQ(skeleton.ActiveFrame().Name, "second");
}

// ---- Blending -----------------------------------------------------------------------------

TEST(BlendFramesIntoActive, AtZeroGivesFrameOneExactly) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    // A lerp factor of 0 must reproduce frame index 1 bit for bit. Blending Euler frames leaves
    // the quaternion list empty.
    skeleton.BlendFramesIntoActive(0, 1, 0);
    const TSkeletonFrame& active = skeleton.ActiveFrame();
    const TSkeletonFrame& f0 = *skeleton.StoredFrames.FrameAt(0);
    ASSERT_EQ(active.PositionList.Count(), 2);
    ASSERT_EQ(active.RotationList.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(BitEqual(active.PositionList[i], f0.PositionList[i]));
        EXPECT_TRUE(BitEqual(active.RotationList[i], f0.RotationList[i]));
    }
    EXPECT_EQ(active.OrientationList.Count(), 0);
    EXPECT_EQ(active.ParentList, nullptr);
}

TEST(BlendFramesIntoActive, HalfwayInterpolatesPositionsAndRotations) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    // Halfway between the frames: (1,2,3) and (3,2,1) give (2,2,2), (4,5,6) and (0,1,0) give
    // (2,3,3), and rotations (0,0,0) and (0.5,0,0) give (0.25,0,0).
    skeleton.BlendFramesIntoActive(0, 1, 0.5f);
    const TSkeletonFrame& active = skeleton.ActiveFrame();
    ExpectXyzEq(active.PositionList[0], {2, 2, 2});
    ExpectXyzEq(active.PositionList[1], {2, 3, 3});
    ExpectXyzNear(active.RotationList[1], {0.25f, 0, 0});
}

// With quaternion frames the orientations are blended and the Euler list stays empty. Halfway from
// identity to 180 degrees about z is 90 degrees about z, (0, 0, √0.5, √0.5), and the position goes
// from 0 to 2, giving 1.
TEST(BlendFramesIntoActive, QuaternionFramesBlendOrientations) {
    TSkeleton skeleton;
    TSkeletonFrame& f0 = skeleton.StoredFrames.AddFrame();
    f0.RotationKind = TFrameRotationKind::frkQuaternion;
    f0.PositionList.AppendXyz(0, 0, 0);
    f0.OrientationList.Append(IdentityQuaternion);
    TSkeletonFrame& f1 = skeleton.StoredFrames.AddFrame();
    f1.RotationKind = TFrameRotationKind::frkQuaternion;
    f1.PositionList.AppendXyz(2, 0, 0);
    f1.OrientationList.Append({0, 0, 1, 0});  // 180 degrees about z
    skeleton.BlendFramesIntoActive(0, 1, 0.5f);
    const TSkeletonFrame& active = skeleton.ActiveFrame();
    EXPECT_EQ(active.RotationKind, TFrameRotationKind::frkQuaternion);
    EXPECT_EQ(active.RotationList.Count(), 0);
    ASSERT_EQ(active.OrientationList.Count(), 1);
    ExpectQuatNear(active.OrientationList[0], {0, 0, Sqrt2Half, Sqrt2Half});
    ExpectXyzEq(active.PositionList[0], {1, 0, 0});
}

// An out-of-range frame index throws EStringListError with the bad index in its text, and the
// active frame object is still the same one afterwards. Both cases run on the same skeleton.
TEST(BlendFramesIntoActive, FrameIndexOutsideTheListFailsAndKeepsTheActiveFrame) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    TSkeletonFrame* before = &skeleton.ActiveFrame();
    struct Case {
        const char* name;
        int index1, index2;
        const char* message;
    };
    const Case cases[] = {
        {"second index", 0, 2, "List index out of bounds (2)"},
        {"negative first index", -1, 0, "List index out of bounds (-1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            skeleton.BlendFramesIntoActive(c.index1, c.index2, 0.5f);
            // Reached only if the call did not throw.
            FAIL() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(&skeleton.ActiveFrame(), before);
    }
}

// A single entry is just a frame blend at its lerp factor: with 0.5 the positions are (2,2,2) and
// (2,3,3). Its weight is not applied and its external positions of 100 are not added.
TEST(BlendEntriesIntoActive, OneEntryIgnoresItsWeightAndExternalLists) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    TAffineVectorList external;
    external.AppendXyz(100, 100, 100);
    external.AppendXyz(100, 100, 100);
    TFrameBlendEntry entry;
    entry.FrameIndex1 = 0;
    entry.FrameIndex2 = 1;
    entry.LerpFactor = 0.5f;
    entry.Weight = 0.5f;
    entry.ExternalPositions = &external;
    skeleton.BlendEntriesIntoActive({entry});
    ExpectXyzEq(skeleton.ActiveFrame().PositionList[0], {2, 2, 2});
    ExpectXyzEq(skeleton.ActiveFrame().PositionList[1], {2, 3, 3});
}

// The first entry blends frames 0 and 1 at factor 0 with weight 0.5, so its positions are frame 0
// halved: (0.5,1,1.5) and (2,2.5,3). Its rotations are frame 0's, unscaled. Each further entry's
// positions and rotations are added on top of these.
TEST(BlendEntriesIntoActive, FurtherEntriesAreAddedToTheScaledFirst) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    const TSkeletonFrame& f0 = *skeleton.StoredFrames.FrameAt(0);
    const TSkeletonFrame& f1 = *skeleton.StoredFrames.FrameAt(1);
    TAffineVectorList positions;
    positions.AppendXyz(10, 0, 0);
    positions.AppendXyz(0, 10, 0);
    TAffineVectorList rotations;
    rotations.AppendXyz(1, 1, 1);
    rotations.AppendXyz(2, 2, 2);
    TAffineVectorList shortPositions;
    shortPositions.AppendXyz(10, 0, 0);

    // Field order: FrameIndex1, FrameIndex2, LerpFactor, Weight, then the external positions,
    // rotations and quaternions.
    const TFrameBlendEntry first{0, 1, 0, 0.5f, nullptr, nullptr, nullptr};
    struct Case {
        const char* name;
        TFrameBlendEntry second;
        TXyz position0, position1, rotation0, rotation1;
    };
    // In the first case frame 1's positions (3,2,1) and (0,1,0) are added unscaled, even though
    // the entry's weight is 0.25. In the second case the external lists take the place of frame
    // values for both positions and rotations. In the third case the one-entry external list adds
    // 10 to entry 0 and nothing to entry 1, while rotations still come from frame 1.
    const Case cases[] = {
        {"frame pair, its weight unused",
         {1, 1, 0, 0.25f, nullptr, nullptr, nullptr},
         {0.5f + 3, 1 + 2, 1.5f + 1},
         {2 + 0, 2.5f + 1, 3 + 0},
         f0.RotationList[0] + f1.RotationList[0],
         f0.RotationList[1] + f1.RotationList[1]},
        {"external lists",
         {1, 1, 0, 1, &positions, &rotations, nullptr},
         {0.5f + 10, 1, 1.5f},
         {2, 2.5f + 10, 3},
         f0.RotationList[0] + TXyz{1, 1, 1},
         f0.RotationList[1] + TXyz{2, 2, 2}},
        {"shorter external positions add what they have",
         {1, 1, 0, 1, &shortPositions, nullptr, nullptr},
         {0.5f + 10, 1, 1.5f},
         {2, 2.5f, 3},
         f0.RotationList[0] + f1.RotationList[0],
         f0.RotationList[1] + f1.RotationList[1]},
    };
    // Every case reuses the same skeleton; the expected values assume each call rebuilds the
    // active frame from the stored frames.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skeleton.BlendEntriesIntoActive({first, c.second});
        const TSkeletonFrame& active = skeleton.ActiveFrame();
        EXPECT_EQ(active.RotationKind, TFrameRotationKind::frkEuler);
        ASSERT_EQ(active.PositionList.Count(), 2);
        ASSERT_EQ(active.RotationList.Count(), 2);
        ExpectXyzEq(active.PositionList[0], c.position0);
        ExpectXyzEq(active.PositionList[1], c.position1);
        ExpectXyzEq(active.RotationList[0], c.rotation0);
        ExpectXyzEq(active.RotationList[1], c.rotation1);
    }
}

TEST(BlendEntriesIntoActive, WeightOneLeavesThePositionsUnscaled) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    const TFrameBlendEntry first{0, 0, 0, 1, nullptr, nullptr, nullptr};
    const TFrameBlendEntry second{1, 1, 0, 0, nullptr, nullptr, nullptr};
    // With weight 1, frame 0's positions stay unscaled: (1,2,3) plus frame 1's (3,2,1) gives
    // (4,4,4).
    skeleton.BlendEntriesIntoActive({first, second});
    ExpectXyzEq(skeleton.ActiveFrame().PositionList[0], {4, 4, 4});
}

// Quaternion entries are combined by multiplying their orientations: 90 degrees times 90 degrees
// about z gives 180 degrees, (0,0,1,0). The external quaternion is the same turn scaled by -2, and
// the test expects the same unit result, so neither the scale nor the sign may reach the output.
TEST(BlendEntriesIntoActive, QuaternionEntriesAreMultiplied) {
    TSkeleton skeleton;
    TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
    frame.RotationKind = TFrameRotationKind::frkQuaternion;
    frame.PositionList.AppendXyz(1, 0, 0);
    frame.OrientationList.Append({0, 0, Sqrt2Half, Sqrt2Half});  // 90 degrees about z
    TQuaternionList external;
    external.Append({0, 0, -2 * Sqrt2Half, -2 * Sqrt2Half});  // the same turn, unnormalised, w < 0

    const TFrameBlendEntry first{0, 0, 0, 1, nullptr, nullptr, nullptr};
    struct Case {
        const char* name;
        TFrameBlendEntry second;
    };
    const Case cases[] = {
        {"frame pair", {0, 0, 0, 1, nullptr, nullptr, nullptr}},
        {"external quaternions", {0, 0, 0, 1, nullptr, nullptr, &external}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skeleton.BlendEntriesIntoActive({first, c.second});
        const TSkeletonFrame& active = skeleton.ActiveFrame();
        EXPECT_EQ(active.RotationKind, TFrameRotationKind::frkQuaternion);
        EXPECT_EQ(active.RotationList.Count(), 0);
        ASSERT_EQ(active.OrientationList.Count(), 1);
        ExpectQuatNear(active.OrientationList[0], {0, 0, 1, 0});  // 180 degrees about z
    }
}

// An empty entry list throws EAssertionFailed and leaves the existing active frame in place.
TEST(BlendEntriesIntoActive, EmptyEntriesAreAnAssertionFailure) {
    TSkeleton skeleton;
    AddTwoEulerFrames(skeleton);
    TSkeletonFrame* before = &skeleton.ActiveFrame();
    try {
        skeleton.BlendEntriesIntoActive({});
        FAIL() << "no exception";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Assertion failure");
    }
    EXPECT_EQ(&skeleton.ActiveFrame(), before);
}

// ---- Deformation --------------------------------------------------------------------------

TEST(DeformMeshes, DoesNothingWithoutMeshObjectsOrOwner) {
    FakeOwnerMesh noObjects;
    // An owner that reports no mesh objects.
    noObjects.MeshObjects = 0;
    struct Case {
        const char* name;
        TSkeletonOwner* owner;
    };
    const Case cases[] = {{"owner without mesh objects", &noObjects}, {"no owner", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkeleton skeleton(c.owner);
        BuildFourBones(skeleton);
        TSkeletonBone& a = *skeleton.RootBoneList.BoneAt(0);
        // A zero pose matrix serves as a marker: if it is still zero afterwards, DeformMeshes
        // posed nothing.
        a.PoseMatrix = ZeroMatrix;
        skeleton.DeformMeshes(true);
        ExpectMatrixEq(a.PoseMatrix, ZeroMatrix);
        // Returning early also means no active frame is created.
        EXPECT_FALSE(skeleton.HasActiveFrame());
    }
    EXPECT_EQ(noObjects.ApplyCalls, 0);
}

// DeformMeshes first updates the bones' pose matrices, then calls the owner's apply step once,
// passing the normalize flag through.
TEST(DeformMeshes, UpdatesPosesThenAppliesTheFrame) {
    for (bool normalize : {true, false}) {
        SCOPED_TRACE(normalize);
        FakeOwnerMesh owner;
        TSkeleton skeleton(&owner);
        BuildFourBones(skeleton);
        skeleton.DeformMeshes(normalize);
        ExpectXyzNear(Origin(skeleton.RootBoneList.FindBoneByName("C")->PoseMatrix), {-2, 2, 0});
        EXPECT_EQ(owner.ApplyCalls, 1);
        EXPECT_EQ(owner.LastNormalize, normalize);
    }
}

// Local matrices stay cached: after A's rotation is cleared, B stays at (1,2,0) until
// InvalidateLocalMatrices is called, and only then moves to (3,0,0).
TEST(DeformMeshes, UsesStaleLocalMatricesUntilInvalidated) {
    FakeOwnerMesh owner;
    TSkeleton skeleton(&owner);
    BuildFourBones(skeleton);
    skeleton.DeformMeshes(true);
    const TSkeletonBone& b = *skeleton.RootBoneList.FindBoneByName("B");
    ExpectXyzNear(Origin(b.PoseMatrix), {1, 2, 0});

    // The joint command: take A's rotation off.
    TSkeletonFrame& frame = skeleton.ActiveFrame();
    frame.RotationList.StoreAt(0, {0, 0, 0});
    skeleton.DeformMeshes(true);
    ExpectXyzNear(Origin(b.PoseMatrix), {1, 2, 0});

    frame.InvalidateLocalMatrices();
    skeleton.DeformMeshes(true);
    ExpectXyzNear(Origin(b.PoseMatrix), {3, 0, 0});
}

// ---- Colliders ----------------------------------------------------------------------------

TEST(SkeletonCollider, AlignToBone) {
    // The matrix is row-major, with the translation in the last row, so this local matrix moves by
    // (1,0,0); lifted's absolute matrix moves by (0,0,10).
    const TMat44 local{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}}};
    FakeOwnerMesh lifted;
    lifted.Absolute = TMat44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}};
    struct Case {
        const char* name;
        TSkeletonOwner* owner;
        bool withBone;
        TXyz origin;
    };
    // Bone A turns 90 degrees about z and sits at (1, 0, 0): the collider's (1, 0, 0)
    // becomes (0, 1, 0) + (1, 0, 0).
    const Case cases[] = {
        {"no bone: the local matrix", nullptr, false, {1, 0, 0}},
        {"bone, no owner mesh", nullptr, true, {1, 1, 0}},
        {"bone and owner mesh", &lifted, true, {1, 1, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkeleton skeleton(c.owner);
        BuildFourBones(skeleton);
        skeleton.RootBoneList.UpdatePoseMatrices();
        TSkeletonCollider& collider = skeleton.ColliderList.AddCollider();
        // A new collider points back at the list that made it.
        EXPECT_EQ(collider.Owner, &skeleton.ColliderList);
        collider.ColliderLocalMatrix = local;
        // Without a bone, the result is just the local matrix. With bone A, the bone's pose is
        // applied to it, and with an owner mesh the owner's absolute matrix is also applied.
        if (c.withBone) collider.ColliderBone = skeleton.LookupBone(0);
        collider.AlignToBone();
        ExpectXyzNear(Origin(collider.ColliderResultMatrix), c.origin);
    }
}

// Colliders follow their bone by default: follows never sets FollowsBone. A collider that opts out
// keeps its identity result matrix.
TEST(DeformMeshes, AlignsOnlyCollidersThatFollowTheirBone) {
    FakeOwnerMesh owner;
    TSkeleton skeleton(&owner);
    BuildFourBones(skeleton);
    TSkeletonCollider& follows = skeleton.ColliderList.AddCollider();
    follows.ColliderBone = skeleton.LookupBone(3);
    TSkeletonCollider& stays = skeleton.ColliderList.AddCollider();
    stays.ColliderBone = skeleton.LookupBone(3);
    stays.FollowsBone = false;
    skeleton.DeformMeshes(true);
    ExpectMatrixEq(follows.ColliderResultMatrix, skeleton.LookupBone(3)->PoseMatrix);
    ExpectMatrixEq(stays.ColliderResultMatrix, IdentityMatrix);
}

// ---- Copying and clearing -----------------------------------------------------------------

TEST(CopyActiveFrameFrom, CopiesTheOtherActiveFrameAndDeforms) {
    FakeOwnerMesh owner;
    TSkeleton skeleton(&owner);
    BuildFourBones(skeleton);
    TSkeleton other;
    BuildFourBones(other);
    // Clearing bone A's rotation in the other skeleton puts B at (3,0,0) once the frame is copied.
    other.ActiveFrame().RotationList.StoreAt(0, {0, 0, 0});
    // Builds cached local matrices on the receiving frame, so the later position of B shows the
    // copy did not keep the stale cache.
    skeleton.ActiveFrame().LocalMatrices();

    // Copies the other skeleton's active frame, then deforms with normalize set to true.
    skeleton.CopyActiveFrameFrom(other);
    EXPECT_EQ(owner.ApplyCalls, 1);
    EXPECT_TRUE(owner.LastNormalize);
    ExpectXyzEq(skeleton.ActiveFrame().RotationList[0], {0, 0, 0});
    ExpectXyzNear(Origin(skeleton.RootBoneList.FindBoneByName("B")->PoseMatrix), {3, 0, 0});

    // The frame is copied by value: a later change in the other skeleton does not reach this one.
    other.ActiveFrame().RotationList.StoreAt(0, {1, 1, 1});
    ExpectXyzEq(skeleton.ActiveFrame().RotationList[0], {0, 0, 0});
}

TEST(CopyActiveFrameFrom, CreatesBothActiveFrames) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    TSkeleton other;
    BuildFourBones(other);
    // The copy also creates the source's active frame; BuildFourBones gives four rotation entries.
    skeleton.CopyActiveFrameFrom(other);
    EXPECT_TRUE(skeleton.HasActiveFrame());
    EXPECT_TRUE(other.HasActiveFrame());
    EXPECT_EQ(skeleton.ActiveFrame().RotationList.Count(), 4);
}

TEST(ClearSkeleton, EmptiesEverything) {
    TSkeleton skeleton;
    BuildFourBones(skeleton);
    skeleton.ActiveFrame();
    // LookupBone is used before clearing, so the final check shows clearing also removes what
    // LookupBone reaches: afterwards the same index throws.
    skeleton.LookupBone(2);
    skeleton.ColliderList.AddCollider().ColliderBone = skeleton.LookupBone(2);
    skeleton.ClearSkeleton();
    EXPECT_EQ(skeleton.RootBoneList.Count(), 0);
    EXPECT_EQ(skeleton.StoredFrames.Count(), 0);
    EXPECT_EQ(skeleton.ColliderList.Count(), 0);
    EXPECT_FALSE(skeleton.HasActiveFrame());
    EXPECT_THROW(skeleton.LookupBone(2), EStringListError);
}

}  // namespace
}  // namespace kzmv
