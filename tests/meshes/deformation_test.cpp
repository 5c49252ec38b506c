// Bind-space meshes and ApplyActiveFrame: the bind pose round trip, translations, weights,
// normalisation, errors, and DeformMeshes reaching every skinned mesh object.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/meshes/skinned_fixtures.h"

namespace kzmv {
namespace {

using testing::BuildTwoBones;
using testing::ExpectThrowMessage;
using testing::ExpectXyzEq;
using testing::ExpectXyzNear;
using testing::HalfPi;

// One vertex with a single bone influence: the NodeId of its bone, plus its position and normal as
// read, in model space.
struct Vertex {
    int nodeId;
    TXyz position;
    TXyz normal;
};

// Adds one skeleton mesh object and gives it one single-influence vertex per entry, in the
// vector's order. The tests read vertex i back as entry i.
TSkeletonMeshObject& AddSkinned(TBaseMesh& mesh, const std::vector<Vertex>& vertices) {
    auto& skinned = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    for (const Vertex& v : vertices) skinned.FindOrAddSkinnedVertex(v.nodeId, v.position, v.normal);
    return skinned;
}

// In the bind pose: vertex 0 sits one unit along A's x axis, vertex 1 one unit along B's y
// axis and vertex 2 at B's origin, each with its bone's x axis as normal.
const std::vector<Vertex> ThreeVertices = {
    {0, {1, 3, 3}, {0, 1, 0}},
    {1, {1, 4, 4}, {0, 1, 0}},
    {1, {1, 4, 3}, {0, 1, 0}},
};

// The lookup is dereferenced with no check, so this is only for NodeIds the skeleton has; these
// tests use it for bone 1.
TSkeletonBone& Bone(TBaseMesh& mesh, int nodeId) { return *mesh.Skeleton().RootBoneList.FindBoneByNodeId(nodeId); }

// Each position is stored relative to its bone and each normal is turned into that bone's frame.
// Vertices on different bones therefore share one bind-space mesh, and with single influences only
// one is built.
TEST(SkinnedMeshBindSpace, HoldsEachVertexInItsBonesSpace) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& skinned = AddSkinned(mesh, ThreeVertices);
    skinned.BuildBindSpaceMeshes(mesh.Skeleton());
    ASSERT_EQ(skinned.BindSpaceMeshCount(), 1);
    const TBaseMeshObject& bind = skinned.BindSpaceMesh(0);
    ExpectXyzNear(bind.VertexPositions[0], {1, 0, 0});
    ExpectXyzNear(bind.VertexPositions[1], {0, 1, 0});
    ExpectXyzNear(bind.VertexPositions[2], {0, 0, 0});
    for (int i = 0; i < 3; ++i) ExpectXyzNear(bind.VertexNormals[i], {1, 0, 0});
}

TEST(SkinnedMeshDeformation, TheBindPoseGivesThePositionsAsRead) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    std::vector<Vertex> vertices = ThreeVertices;
    // Two more vertices with arbitrary positions and non-axis normals test the round trip away
    // from the simple values above.
    vertices.push_back({1, {-7.5f, 12.25f, 30}, {0.6f, 0, 0.8f}});
    vertices.push_back({0, {100, -50, 0.125f}, {0, 0, -1}});
    auto& skinned = AddSkinned(mesh, vertices);
    skinned.BuildBindSpaceMeshes(mesh.Skeleton());
    // Through DeformMeshes, which recomputes the same bind pose from the active frame.
    mesh.Skeleton().DeformMeshes(true);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        SCOPED_TRACE(i);
        // Positions get a wider tolerance than normals, which stay near unit length, because
        // coordinates as large as 100 go into bone space and back out.
        ExpectXyzNear(skinned.VertexPositions[int(i)], vertices[i].position, 1e-4f);
        ExpectXyzNear(skinned.VertexNormals[int(i)], vertices[i].normal);
    }
}

TEST(SkinnedMeshDeformation, TurningTheTopBoneCarriesItsChildsVertices) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& skinned = AddSkinned(mesh, ThreeVertices);
    skinned.BuildBindSpaceMeshes(mesh.Skeleton());
    // A without rotation: its x axis is model x, and B's origin is (1, 2, 3) + (2, 0, 0).
    TSkeletonFrame& frame = mesh.Skeleton().ActiveFrame();
    // Index 0 of RotationList is bone A. The local matrices are invalidated so that DeformMeshes
    // recomputes them from the rotation just stored.
    frame.RotationList.StoreAt(0, {0, 0, 0});
    frame.InvalidateLocalMatrices();
    mesh.Skeleton().DeformMeshes(true);
    // Worked: vertex 0 is one unit along A's x axis, so (1, 2, 3) + (1, 0, 0) = (2, 2, 3). Vertex
    // 2 at B's origin gives (1, 2, 3) + (2, 0, 0) = (3, 2, 3), and vertex 1 is vertex 2 moved one
    // unit along B's y axis.
    ExpectXyzNear(skinned.VertexPositions[0], {2, 2, 3});
    ExpectXyzNear(skinned.VertexPositions[1], {3, 2, 4});  // B's y axis is model z
    ExpectXyzNear(skinned.VertexPositions[2], {3, 2, 3});
    for (int i = 0; i < 3; ++i) ExpectXyzNear(skinned.VertexNormals[i], {1, 0, 0});
}

TEST(SkinnedMeshDeformation, AnExtraTranslationOfOneBoneMovesOnlyItsVertices) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& skinned = AddSkinned(mesh, ThreeVertices);
    skinned.BuildBindSpaceMeshes(mesh.Skeleton());
    // This first apply gives the reference results that the second apply is compared with.
    skinned.ApplyActiveFrame(mesh.Skeleton(), true);
    const std::vector<TXyz> before(skinned.VertexPositions.begin(), skinned.VertexPositions.end());
    const std::vector<TXyz> normalsBefore(skinned.VertexNormals.begin(), skinned.VertexNormals.end());
    // B's pose times a translation matrix: t added to its row 3.
    const TXyz t{0.5f, -2, 8};
    TMat44& pose = Bone(mesh, 1).PoseMatrix;
    pose.m[3][0] += t.x;
    pose.m[3][1] += t.y;
    pose.m[3][2] += t.z;
    // ApplyActiveFrame reads PoseMatrix as it stands, without recomputing it from the frame, so
    // the hand-edited matrix takes effect.
    skinned.ApplyActiveFrame(mesh.Skeleton(), true);
    // Vertex 0 belongs to A and must stay exactly where it was, while vertices 1 and 2 belong to B
    // and move by t. Normals must not change at all, since a translation does not act on
    // directions.
    ExpectXyzEq(skinned.VertexPositions[0], before[0]);
    for (int i = 1; i < 3; ++i) ExpectXyzNear(skinned.VertexPositions[i] - before[i], t);
    for (int i = 0; i < 3; ++i) ExpectXyzEq(skinned.VertexNormals[i], normalsBefore[i]);
}

// Bone A turned away from the bind pose, so that the results are not the input.
void TurnA(TBaseMesh& mesh) {
    TSkeletonFrame& frame = mesh.Skeleton().ActiveFrame();
    frame.RotationList.StoreAt(0, {0.3f, -0.2f, 1.1f});
    frame.InvalidateLocalMatrices();
    // After the invalidation, DeformMeshes recomputes the pose matrices and deforms the skinned
    // objects of the mesh.
    mesh.Skeleton().DeformMeshes(true);
}

TEST(SkinnedMeshDeformation, TwoHalfWeightsOnOneBoneEqualOneFullWeight) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    const TXyz p{4, -1, 2.5f}, n{0, 0.6f, 0.8f};
    auto& full = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    full.FindOrAddSkinnedVertex(1, p, n);
    auto& halves = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    // Two influences on the same bone, 0.5 each. The test demands exact equality with the single
    // full weight, not mere nearness; halving a float and doubling it back are both exact.
    halves.FindOrAddSkinnedVertex({{1, 0.5f}, {1, 0.5f}}, p, n);
    full.BuildBindSpaceMeshes(mesh.Skeleton());
    halves.BuildBindSpaceMeshes(mesh.Skeleton());
    TurnA(mesh);
    ExpectXyzEq(halves.VertexPositions[0], full.VertexPositions[0]);
    ExpectXyzEq(halves.VertexNormals[0], full.VertexNormals[0]);
}

TEST(SkinnedMeshDeformation, WeightsBlendAndAreUsedAsGiven) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    // Vertex at B's origin: 1/4 on A and 3/4 on B, then both weights 1 (no normalising).
    auto& blended = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    blended.FindOrAddSkinnedVertex({{0, 0.25f}, {1, 0.75f}}, {1, 4, 3}, {0, 1, 0});
    blended.FindOrAddSkinnedVertex({{0, 1}, {1, 1}}, {1, 4, 3}, {0, 1, 0});
    blended.BuildBindSpaceMeshes(mesh.Skeleton());
    // A without rotation: the point follows A to (3, 2, 3) and B to (3, 2, 3) as well, its
    // normal to (1, 0, 0) with both. Move B alone by (0, 0, 4) on top.
    TSkeletonFrame& frame = mesh.Skeleton().ActiveFrame();
    frame.RotationList.StoreAt(0, {0, 0, 0});
    frame.InvalidateLocalMatrices();
    // ApplyActiveFrame uses the pose matrices as they are, so they are updated here from the new
    // rotation before B's matrix is moved by hand.
    mesh.Skeleton().RootBoneList.UpdatePoseMatrices();
    Bone(mesh, 1).PoseMatrix.m[3][2] += 4;
    blended.ApplyActiveFrame(mesh.Skeleton(), false);
    // Worked: both bones put the point at (3, 2, 3), and only B's share of the move counts, 0.75 ×
    // 4 = 3, so z is 6. With weights 1 and 1 the two results add: (3, 2, 3) + (3, 2, 7) = (6, 4,
    // 10). The normal, not normalised, is (1, 0, 0) twice.
    ExpectXyzNear(blended.VertexPositions[0], {3, 2, 3 + 0.75f * 4});
    ExpectXyzNear(blended.VertexNormals[0], {1, 0, 0});
    ExpectXyzNear(blended.VertexPositions[1], {6, 4, 6 + 4});
    ExpectXyzNear(blended.VertexNormals[1], {2, 0, 0});
}

// A weight of 0 must not reach the bone lookup. The error test below shows that looking up a
// NodeId beyond the table throws, so equal results show that this influence was skipped.
TEST(SkinnedMeshDeformation, AZeroWeightIsSkippedWithoutLookingItsBoneUp) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    const TXyz p{4, -1, 2.5f}, n{0, 0.6f, 0.8f};
    auto& full = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    full.FindOrAddSkinnedVertex(1, p, n);
    auto& withZero = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    // NodeId 40 lies beyond the lookup table of NodeIds 0 and 1.
    withZero.FindOrAddSkinnedVertex({{1, 1}, {40, 0}}, p, n);
    full.BuildBindSpaceMeshes(mesh.Skeleton());
    withZero.BuildBindSpaceMeshes(mesh.Skeleton());
    TurnA(mesh);
    ExpectXyzEq(withZero.VertexPositions[0], full.VertexPositions[0]);
    ExpectXyzEq(withZero.VertexNormals[0], full.VertexNormals[0]);
}

TEST(SkinnedMeshDeformation, NormalizeChoosesBetweenUnitAndTransformedNormals) {
    struct Case {
        const char* name;
        bool normalize;
        TXyz expected;
    };
    // Worked: the normal (0, 1.5, 2) has length 2.5, so normalising gives (0, 0.6, 0.8). In the
    // unchanged bind pose, the transformed normal is the one read.
    const Case cases[] = {{"normalize", true, {0, 0.6f, 0.8f}}, {"as transformed", false, {0, 1.5f, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBaseMesh mesh;
        BuildTwoBones(mesh.Skeleton());
        auto& skinned = AddSkinned(mesh, {{1, {1, 4, 3}, {0, 1.5f, 2}}});
        skinned.BuildBindSpaceMeshes(mesh.Skeleton());
        skinned.ApplyActiveFrame(mesh.Skeleton(), c.normalize);
        ExpectXyzNear(skinned.VertexNormals[0], c.expected);
    }
}

TEST(SkinnedMeshDeformation, AZeroNormalStaysZeroWhenNormalized) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& skinned = AddSkinned(mesh, {{0, {1, 3, 3}, {0, 0, 0}}});
    skinned.BuildBindSpaceMeshes(mesh.Skeleton());
    skinned.ApplyActiveFrame(mesh.Skeleton(), true);
    // Normalising a zero-length normal must leave it zero rather than divide by its length.
    ExpectXyzEq(skinned.VertexNormals[0], {0, 0, 0});
}

TEST(SkinnedMeshDeformation, EveryVertexIsTheTransformOfItsBindSpaceVertex) {
    // Runs of 1 to 9 vertices alternate between the bones, so that runs of every length
    // modulo four occur; every vertex must be what TransformPoint and a normalisation of
    // the transformed normal give.
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& skinned = mesh.MeshObjects().Add<TSkeletonMeshObject>();
    int k = 0;
    // Run r puts r vertices on bone r % 2, so odd runs go to B and even runs to A, 45 vertices in
    // all.
    for (int run = 1; run <= 9; ++run)
        for (int j = 0; j < run; ++j, ++k) {
            const float f = float(k);
            // Position and normal both change with k, so no two vertices are alike.
            skinned.FindOrAddSkinnedVertex(run % 2, {f * 0.37f - 3, 5 - f * 0.11f, f * 1.3f},
                                           {std::sin(f), std::cos(f), 0.5f});
        }
    skinned.BuildBindSpaceMeshes(mesh.Skeleton());
    TurnA(mesh);
    const TBaseMeshObject& bind = skinned.BindSpaceMesh(0);
    for (int i = 0; i < skinned.VertexPositions.Count(); ++i) {
        SCOPED_TRACE(i);
        // The vertex's first influence names its bone, which is the only bone for single-influence
        // vertices.
        const TMat44& pose = mesh.Skeleton().LookupBone(skinned.BoneWeight(i, 0).NodeId)->PoseMatrix;
        const TXyz position = TransformPoint(bind.VertexPositions[i], pose);
        const TXyz& n = bind.VertexNormals[i];
        const TVector4f normal = TransformXyzw({n.x, n.y, n.z, 0}, pose);
        // The scale is a reciprocal square root that is multiplied in. The checks use EXPECT_EQ,
        // so the deformation must give these exact float results, not just close ones.
        const float scale = 1.0f / std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        EXPECT_EQ(skinned.VertexPositions[i].x, position.x);
        EXPECT_EQ(skinned.VertexPositions[i].y, position.y);
        EXPECT_EQ(skinned.VertexPositions[i].z, position.z);
        EXPECT_EQ(skinned.VertexNormals[i].x, normal.x * scale);
        EXPECT_EQ(skinned.VertexNormals[i].y, normal.y * scale);
        EXPECT_EQ(skinned.VertexNormals[i].z, normal.z * scale);
    }
}

// Without BuildBindSpaceMeshes there is no bind-space mesh 0 to read, and the call throws the
// list's out-of-bounds error for index 0.
TEST(SkinnedMeshDeformationErrors, ApplyingBeforeBuildingFindsNoBindSpaceMesh) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& skinned = AddSkinned(mesh, ThreeVertices);
    ExpectThrowMessage<EStringListError>([&] { skinned.ApplyActiveFrame(mesh.Skeleton(), true); },
                                         "List index out of bounds (0)");
}

TEST(SkinnedMeshDeformationErrors, ABoneOutsideTheTableStopsAfterTheVerticesBeforeIt) {
    // Each vertex is added either as a single influence or as weight 1 on its bone plus a zero
    // weight on bone 0. Both paths through the deformation therefore meet the bad bone.
    for (const bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "weighted" : "single influence");
        TBaseMesh mesh;
        BuildTwoBones(mesh.Skeleton());
        auto& skinned = mesh.MeshObjects().Add<TSkeletonMeshObject>();
        const std::vector<Vertex> vertices = {
            {0, {1, 3, 3}, {0, 1, 0}}, {1, {1, 4, 3}, {0, 1, 0}}, {7, {5, 5, 5}, {0, 0, 1}}, {0, {1, 2, 3}, {0, 1, 0}}};
        for (const Vertex& v : vertices) {
            if (weighted)
                skinned.FindOrAddSkinnedVertex({{v.nodeId, 1}, {0, 0}}, v.position, v.normal);
            else
                skinned.FindOrAddSkinnedVertex(v.nodeId, v.position, v.normal);
        }
        skinned.BuildBindSpaceMeshes(mesh.Skeleton());
        TSkeletonFrame& frame = mesh.Skeleton().ActiveFrame();
        frame.RotationList.StoreAt(0, {0, 0, 0});
        frame.InvalidateLocalMatrices();
        // The throw reports index 7. Vertices are processed in order: 0 and 1 already hold their
        // deformed places, (2, 2, 3) and (3, 2, 3), while vertex 2 and the one after it keep the
        // positions they were read with.
        ExpectThrowMessage<EStringListError>([&] { mesh.Skeleton().DeformMeshes(true); },
                                             "List index out of bounds (7)");
        ExpectXyzNear(skinned.VertexPositions[0], {2, 2, 3});
        ExpectXyzNear(skinned.VertexPositions[1], {3, 2, 3});
        ExpectXyzEq(skinned.VertexPositions[2], {5, 5, 5});
        ExpectXyzEq(skinned.VertexPositions[3], {1, 2, 3});
    }
}

// A plain mesh object sits between two skinned ones. DeformMeshes must move both skinned objects
// and leave the plain one exactly as built, although as a vertex on A it would move to (2, 2, 3).
TEST(SkinnedMeshDeformMeshes, ReachesEverySkinnedObjectAndNoOther) {
    TBaseMesh mesh;
    BuildTwoBones(mesh.Skeleton());
    auto& first = AddSkinned(mesh, {ThreeVertices[0]});
    auto& plain = mesh.MeshObjects().Add<TMeshObject>();
    plain.VertexPositions.AppendXyz(1, 3, 3);
    plain.VertexNormals.AppendXyz(0, 1, 0);
    auto& second = AddSkinned(mesh, {ThreeVertices[2]});
    first.BuildBindSpaceMeshes(mesh.Skeleton());
    second.BuildBindSpaceMeshes(mesh.Skeleton());
    TSkeletonFrame& frame = mesh.Skeleton().ActiveFrame();
    frame.RotationList.StoreAt(0, {0, 0, 0});
    frame.InvalidateLocalMatrices();
    mesh.Skeleton().DeformMeshes(true);
    ExpectXyzNear(first.VertexPositions[0], {2, 2, 3});
    ExpectXyzNear(second.VertexPositions[0], {3, 2, 3});
    ExpectXyzEq(plain.VertexPositions[0], {1, 3, 3});
    ExpectXyzEq(plain.VertexNormals[0], {0, 1, 0});
}

}  // namespace
}  // namespace kzmv
