/*
 * Tests morph targets on a morphable mesh object and on a mesh object list. Showing a target
 * copies its lists over the object's own lists. Blending mixes two targets, normalising normals
 * only between the ends. The list forwards each call to its morphable objects and skips plain
 * ones. Each test builds a fresh fixture, so no state carries over between tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/exceptions.h"
#include "meshes/mesh_objects.h"
#include "tests/meshes/mesh_fixtures.h"

namespace kzmv {
namespace {

using namespace kzmv::testing;

// A morphable object with two vertices and the targets:
//   0 "open":  positions (0,0,0) (2,0,0), normals (0,0,3)  (0,0,3)   -- deliberately not unit
//   1 "shut":  positions (4,2,0) (6,2,0), normals (0,4,0)  (0,4,0)
//   2 "bare":  positions only, (9,9,9) (9,9,9)
struct MorphFixture {
    // Declared before mesh: members initialise in declaration order, and mesh is a reference into
    // an object this list owns.
    TMeshObjectList list;
    TMorphableMeshObject& mesh = list.Add<TMorphableMeshObject>();
    MorphFixture() {
        // The base values (-1,-1,-1) and normal (1,0,0) match no target, so a test can see which
        // lists a Show or Blend replaced.
        mesh.VertexPositions.AppendXyz(-1, -1, -1);
        mesh.VertexPositions.AppendXyz(-1, -1, -1);
        mesh.VertexNormals.AppendXyz(1, 0, 0);
        mesh.VertexNormals.AppendXyz(1, 0, 0);
        TMeshMorphTarget& open = mesh.MorphTargetList.AddTarget("open");
        open.VertexPositions.AppendXyz(0, 0, 0);
        open.VertexPositions.AppendXyz(2, 0, 0);
        open.VertexNormals.AppendXyz(0, 0, 3);
        open.VertexNormals.AppendXyz(0, 0, 3);
        TMeshMorphTarget& shut = mesh.MorphTargetList.AddTarget("shut");
        shut.VertexPositions.AppendXyz(4, 2, 0);
        shut.VertexPositions.AppendXyz(6, 2, 0);
        shut.VertexNormals.AppendXyz(0, 4, 0);
        shut.VertexNormals.AppendXyz(0, 4, 0);
        // This target has no normals, so the Show test can check that normals are kept when a
        // target lacks them.
        TMeshMorphTarget& bare = mesh.MorphTargetList.AddTarget("bare");
        bare.VertexPositions.AppendXyz(9, 9, 9);
        bare.VertexPositions.AppendXyz(9, 9, 9);
    }
};

// With no targets, index 0 is accepted and changes nothing. Any other index must still name a
// target.
TEST(MorphTargets, ShowingTargetZeroWithoutTargetsDoesNothing) {
    TMorphableMeshObject mesh;
    mesh.VertexPositions.AppendXyz(1, 2, 3);
    mesh.ShowMorphTarget(0);
    ExpectXyz(mesh.VertexPositions[0], {1, 2, 3});
    EXPECT_THROW(mesh.ShowMorphTarget(1), EAssertionFailed);
}

TEST(MorphTargets, ShowReplacesOnlyTheListsTheTargetHas) {
    MorphFixture f;
    // Target 2 has positions only, so vertex 1 takes (9,9,9) while its normal keeps the base
    // (1,0,0).
    f.mesh.ShowMorphTarget(2);
    ExpectXyz(f.mesh.VertexPositions[1], {9, 9, 9});
    ExpectXyz(f.mesh.VertexNormals[1], {1, 0, 0});
    // Target 1 has normals, and they arrive as stored, (0,4,0), not made unit length.
    f.mesh.ShowMorphTarget(1);
    ExpectXyz(f.mesh.VertexNormals[0], {0, 4, 0});
    // 3 equals the target count, so it and -1 both fall outside 0..2.
    EXPECT_THROW(f.mesh.ShowMorphTarget(3), EAssertionFailed);
    EXPECT_THROW(f.mesh.ShowMorphTarget(-1), EAssertionFailed);
}

TEST(MorphTargets, BlendAtTheEndsShowsATargetExactly) {
    struct Case {
        const char* name;
        float t;
        TXyz position1;
        TXyz normal0;
    };
    // Normals are copied as stored, without normalising, at the ends.
    const Case cases[] = {
        {"factor 0 shows target i", 0.0f, {2, 0, 0}, {0, 0, 3}},
        {"factor 1 copies target j", 1.0f, {6, 2, 0}, {0, 4, 0}},
    };
    // Each case gets a new fixture, so each blend starts from the base values.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MorphFixture f;
        f.mesh.BlendMorphTargets(0, 1, c.t);
        ExpectXyz(f.mesh.VertexPositions[1], c.position1);
        ExpectXyz(f.mesh.VertexNormals[0], c.normal0);
    }
}

TEST(MorphTargets, BlendBetweenMixesPositionsAndNormalisesNormals) {
    MorphFixture f;
    f.mesh.BlendMorphTargets(0, 1, 0.25f);
    // (2,0,0) + 0.25 ((6,2,0) - (2,0,0)) = (3, 0.5, 0)
    ExpectXyz(f.mesh.VertexPositions[1], {3, 0.5f, 0});
    // (0,0,3) + 0.25 ((0,4,0) - (0,0,3)) = (0, 1, 2.25), then unit length
    const float length = std::sqrt(1.0f + 2.25f * 2.25f);
    // Length is sqrt(6.0625) ≈ 2.462, giving y ≈ 0.406 and z ≈ 0.914. The tolerance absorbs the
    // square root's rounding.
    EXPECT_NEAR(f.mesh.VertexNormals[0].y, 1 / length, 1e-6);
    EXPECT_NEAR(f.mesh.VertexNormals[0].z, 2.25f / length, 1e-6);
}

// An out-of-range index throws whether it comes first or second.
TEST(MorphTargets, BlendIndicesMustBeTargets) {
    MorphFixture f;
    EXPECT_THROW(f.mesh.BlendMorphTargets(0, 3, 0.5f), EAssertionFailed);
    EXPECT_THROW(f.mesh.BlendMorphTargets(3, 0, 0.5f), EAssertionFailed);
}

TEST(MorphTargets, TheListReachesEveryMorphableObject) {
    MorphFixture f;
    auto& other = f.list.Add<TMorphableMeshObject>();
    f.list.Add<TMeshObject>();  // not morphable: left alone
    other.MorphTargetList.AddTarget().VertexPositions.AppendXyz(5, 5, 5);
    other.MorphTargetList.AddTarget().VertexPositions.AppendXyz(7, 7, 7);
    other.VertexPositions.AppendXyz(0, 0, 0);
    // The fixture object has 3 targets and this one has 2, so the common count is the smaller, 2.
    // The plain object is not counted.
    EXPECT_EQ(f.list.CommonMorphTargetCount(), 2);
    // Target 1 reaches both objects: other gets (7,7,7) and the fixture object gets shut's
    // (4,2,0).
    f.list.ShowMorphTarget(1);
    ExpectXyz(other.VertexPositions[0], {7, 7, 7});
    ExpectXyz(f.mesh.VertexPositions[0], {4, 2, 0});
    // Halfway between other's (5,5,5) and (7,7,7) gives (6,6,6).
    f.list.BlendMorphTargets(0, 1, 0.5f);
    ExpectXyz(other.VertexPositions[0], {6, 6, 6});
}

// The count is zero with no objects, with only a plain object, and with one morphable object that
// has no targets.
TEST(MorphTargets, CommonCountIsZeroWithoutMorphableObjects) {
    TMeshObjectList list;
    EXPECT_EQ(list.CommonMorphTargetCount(), 0);
    list.Add<TMeshObject>();
    EXPECT_EQ(list.CommonMorphTargetCount(), 0);
    list.Add<TMorphableMeshObject>();
    EXPECT_EQ(list.CommonMorphTargetCount(), 0);  // one morphable object without targets
}

TEST(MorphTargets, OffsettingAMorphableObjectMovesItsTargetsToo) {
    MorphFixture f;
    auto& plain = f.list.Add<TMeshObject>();
    plain.VertexPositions.AppendXyz(1, 1, 1);
    // The offset (1,2,3) moves the base (-1,-1,-1) to (0,1,2), shut's (6,2,0) to (7,4,3) and the
    // plain object's (1,1,1) to (2,3,4).
    f.list.OffsetVertices({1, 2, 3});
    ExpectXyz(f.mesh.VertexPositions[0], {0, 1, 2});
    ExpectXyz(f.mesh.MorphTargetList[1].VertexPositions[1], {7, 4, 3});
    ExpectXyz(f.mesh.MorphTargetList[0].VertexNormals[0], {0, 0, 3});  // normals stay
    ExpectXyz(plain.VertexPositions[0], {2, 3, 4});
}

}  // namespace
}  // namespace kzmv
