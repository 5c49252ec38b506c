/*
 * Tests how mesh objects and their face groups turn stored geometry into flat triangle corner
 * lists, and how lists of mesh objects report bounds, sums, emptying, ownership and material
 * binding. A face group reads positions, normals and texture coordinates from the mesh object that
 * owns it and expands its indices according to its primitive mode. A mesh object either copies or
 * strips its own lists, or chains its groups in list order, and a mesh object list chains its
 * objects. Positions are numbered so that each x equals its source index, so Xs(...) reads back
 * exactly which vertices a corner came from.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/exceptions.h"
#include "meshes/mesh_objects.h"
#include "platform/scene/materials.h"
#include "tests/meshes/mesh_fixtures.h"

namespace kzmv {
namespace {

using namespace kzmv::testing;
using enum TFaceGroupMeshPrimitive;
using enum TMeshObjectMode;

// A list holding one mesh object in face-group mode with numbered positions 0 .. 11.
struct GroupFixture {
    // Members initialise in declaration order, so the list must come before mesh, which binds to
    // an object the list has just created.
    TMeshObjectList list;
    TMeshObject& mesh = list.Add<TMeshObject>();
    GroupFixture() {
        mesh.DrawMode = dmFaceGroups;
        FillNumberedPositions(mesh.VertexPositions, 12);
    }
};

// Corner counts traced: a strip of 0..4 gives (0,1,2), (3,2,1) and (2,3,4), with every second
// triangle turned around. A fan of 7..10 gives (7,8,9) and (7,9,10). Seven plain indices give two
// triangles and drop the seventh. Fewer than three indices give nothing. CountTriangles always
// equals the corners divided by three.
TEST(FaceGroupTriangles, EveryPrimitiveModeAppendsItsCorners) {
    struct Case {
        const char* name;
        TFaceGroupMeshPrimitive mode;
        std::vector<int> indices;
        std::vector<float> corners;
        int triangles;
    };
    const Case cases[] = {
        {"strip of 5", pmTriangleStrip, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 2, 1, 2, 3, 4}, 3},
        {"fan 7 8 9 10", pmTriangleFan, {7, 8, 9, 10}, {7, 8, 9, 7, 9, 10}, 2},
        {"triangles with a spare index", pmTriangles, {5, 6, 7, 8, 9, 10, 11}, {5, 6, 7, 8, 9, 10}, 2},
        {"flat triangles", pmFlatTriangles, {3, 1, 2}, {3, 1, 2}, 1},
        {"two indices", pmTriangleStrip, {0, 1}, {}, 0},
        {"empty fan", pmTriangleFan, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupFixture fixture;
        // The group is added to the fixture's mesh, so AppendTriangles reads that mesh's numbered
        // positions.
        auto& group = fixture.mesh.FaceGroupList.Add<TFGVertexIndexList>();
        group.PrimitiveMode = c.mode;
        for (int index : c.indices) group.AddIndex(index);
        TAffineVectorList positions;
        // Null texture and normal pointers ask for positions only.
        group.AppendTriangles(&positions, nullptr, nullptr);
        EXPECT_EQ(Xs(positions), c.corners);
        EXPECT_EQ(group.CountTriangles(), c.triangles);
    }
}

// Only the first full group of four (0,1,2,3) is used, split along the 0–2 diagonal into (0,1,2)
// and (0,2,3), and indices 4 and 5 are left over. Counting triangles in quad mode raises
// EAssertionFailed rather than returning a number.
TEST(FaceGroupTriangles, QuadsTakeCompleteGroupsOfFourAndCannotBeCounted) {
    GroupFixture fixture;
    auto& group = fixture.mesh.FaceGroupList.Add<TFGVertexIndexList>();
    group.PrimitiveMode = pmQuads;
    FillIndices(group.VertexIndexList, {0, 1, 2, 3, 4, 5});
    TAffineVectorList positions;
    group.AppendTriangles(&positions, nullptr, nullptr);
    EXPECT_EQ(Xs(positions), (std::vector<float>{0, 1, 2, 0, 2, 3}));
    EXPECT_THROW(group.CountTriangles(), EAssertionFailed);
}

// The owner has no normals or texture coordinates, so each of the six corners appends a zero
// vector to each requested list. The normals list started with one entry, so it ends at 7, and
// entry 0 keeps (9,9,9).
TEST(FaceGroupTriangles, AnAbsentSourceListGivesOneZeroVectorPerCorner) {
    GroupFixture fixture;  // no normals, no texture coordinates
    auto& group = fixture.mesh.FaceGroupList.Add<TFGVertexIndexList>();
    FillIndices(group.VertexIndexList, {0, 1, 2, 3, 4, 5});
    TAffineVectorList positions, texCoords, normals;
    normals.AppendXyz(9, 9, 9);  // appended to, not replaced
    group.AppendTriangles(&positions, &texCoords, &normals);
    ASSERT_EQ(normals.Count(), 7);
    for (int i = 1; i < 7; ++i) ExpectXyz(normals[i], {0, 0, 0});
    EXPECT_EQ(texCoords.Count(), 6);
    EXPECT_EQ(Xs(positions), (std::vector<float>{0, 1, 2, 3, 4, 5}));
}

// Each corner carries three separate indices, for position, normal and texture, so corner 0 reads
// position 0, normal 5 and texture point 9. The y checks show that normals came from VertexNormals
// (y 1) and texture points from TextureCoords (y 2).
TEST(FaceGroupTriangles, NormalTexGroupTakesEachListThroughItsOwnIndices) {
    GroupFixture fixture;
    TMeshObject& mesh = fixture.mesh;
    FillNumberedPositions(mesh.VertexNormals, 12, 1);  // normal i is (i, 1, 0)
    FillNumberedPositions(mesh.TextureCoords, 12, 2);  // texture point i is (i, 2, 0)
    auto& group = mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
    group.AddCorner(0, 5, 9);
    group.AddCorner(1, 6, 10);
    group.AddCorner(2, 7, 11);
    TAffineVectorList positions, texCoords, normals;
    group.AppendTriangles(&positions, &texCoords, &normals);
    EXPECT_EQ(Xs(positions), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(Xs(normals), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(Xs(texCoords), (std::vector<float>{9, 10, 11}));
    EXPECT_EQ(normals[0].y, 1);
    EXPECT_EQ(texCoords[0].y, 2);
}

// This group stores texture coordinates on each corner instead of indexing the owner's list. The
// fan pattern therefore applies to both: corners 7..10 with texture x 100..103 expand to
// 7,8,9,7,9,10 and 100,101,102,100,102,103.
TEST(FaceGroupTriangles, IndexTexCoordGroupTakesTextureCoordinatesFromItsCorners) {
    GroupFixture fixture;
    auto& group = fixture.mesh.FaceGroupList.Add<TFGIndexTexCoordList>();
    group.PrimitiveMode = pmTriangleFan;
    for (int k = 0; k < 4; ++k) group.Add(7 + k, {100.0f + static_cast<float>(k), 0, 0});
    TAffineVectorList positions, texCoords, normals;
    group.AppendTriangles(&positions, &texCoords, &normals);
    EXPECT_EQ(Xs(positions), (std::vector<float>{7, 8, 9, 7, 9, 10}));
    EXPECT_EQ(Xs(texCoords), (std::vector<float>{100, 101, 102, 100, 102, 103}));
    EXPECT_EQ(normals.Count(), 6);  // zero-filled: the owner has no normals
}

// In quad mode this group throws as soon as texture coordinates are requested, and positions stay
// empty, so the failure comes before any append. Asking for positions alone still gives the two
// quad triangles.
TEST(FaceGroupTriangles, IndexTexCoordQuadsFailForTextureCoordinatesOnly) {
    GroupFixture fixture;
    auto& group = fixture.mesh.FaceGroupList.Add<TFGIndexTexCoordList>();
    group.PrimitiveMode = pmQuads;
    for (int k = 0; k < 4; ++k) group.Add(k, {0, 0, 0});
    TAffineVectorList positions, texCoords;
    EXPECT_THROW(group.AppendTriangles(&positions, &texCoords, nullptr), EAssertionFailed);
    EXPECT_EQ(positions.Count(), 0);  // nothing appended before the failure
    group.AppendTriangles(&positions, nullptr, nullptr);
    EXPECT_EQ(Xs(positions), (std::vector<float>{0, 1, 2, 0, 2, 3}));
}

// Reverse flips every parallel per-corner list together, so corner k keeps its own normal and
// texture index or coordinate after reordering.
TEST(FaceGroupTriangles, ReversingKeepsEachCornerWithItsNormalAndTexture) {
    GroupFixture fixture;
    auto& normalTex = fixture.mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
    normalTex.AddCorner(0, 10, 20);
    normalTex.AddCorner(1, 11, 21);
    normalTex.AddCorner(2, 12, 22);
    normalTex.Reverse();
    EXPECT_EQ(Values(normalTex.VertexIndexList), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Values(normalTex.NormalIndexList), (std::vector<int>{12, 11, 10}));
    EXPECT_EQ(Values(normalTex.TexCoordIndexList), (std::vector<int>{22, 21, 20}));

    auto& corners = fixture.mesh.FaceGroupList.Add<TFGIndexTexCoordList>();
    corners.Add(4, {40, 0, 0});
    corners.Add(5, {50, 0, 0});
    corners.Reverse();
    EXPECT_EQ(Values(corners.VertexIndexList), (std::vector<int>{5, 4}));
    EXPECT_EQ(Xs(corners.CornerTexCoords), (std::vector<float>{50, 40}));
}

// Default mode is plain triangles: five positions count as one triangle (5 / 3, floored), yet
// unrolling them returns an empty list.
TEST(MeshObjectTriangles, FivePositionsInTriangleModeCountOneAndUnrollToNothing) {
    TMeshObject mesh;
    FillNumberedPositions(mesh.VertexPositions, 5);
    EXPECT_EQ(mesh.CountTriangles(), 1);
    EXPECT_EQ(mesh.UnrollTriangles(nullptr, nullptr)->Count(), 0);
}

// UnrollTriangles returns the position list and fills the texture and normal lists passed in. Six
// positions give two triangles copied in order, with the y values showing each list's source.
TEST(MeshObjectTriangles, TriangleModeCopiesPositionsTextureCoordinatesAndNormals) {
    TMeshObject mesh;
    FillNumberedPositions(mesh.VertexPositions, 6);
    FillNumberedPositions(mesh.VertexNormals, 6, 1);
    FillNumberedPositions(mesh.TextureCoords, 6, 2);
    TAffineVectorList texCoords, normals;
    auto positions = mesh.UnrollTriangles(&texCoords, &normals);
    EXPECT_EQ(Xs(*positions), (std::vector<float>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(texCoords[5].y, 2);
    EXPECT_EQ(normals[5].y, 1);
    EXPECT_EQ(mesh.CountTriangles(), 2);
}

// Strip mode applies the same corner order, 0,1,2,3,2,1,2,3,4, to positions, texture coordinates
// and normals alike. A two-vertex strip counts zero triangles.
TEST(MeshObjectTriangles, StripOfFiveUnrollsEveryListInStripOrder) {
    TMeshObject mesh;
    mesh.DrawMode = dmTriangleStrip;
    FillNumberedPositions(mesh.VertexPositions, 5);
    FillNumberedPositions(mesh.VertexNormals, 5, 1);
    FillNumberedPositions(mesh.TextureCoords, 5, 2);
    TAffineVectorList texCoords, normals;
    auto positions = mesh.UnrollTriangles(&texCoords, &normals);
    const std::vector<float> strip{0, 1, 2, 3, 2, 1, 2, 3, 4};
    EXPECT_EQ(Xs(*positions), strip);
    EXPECT_EQ(Xs(texCoords), strip);
    EXPECT_EQ(Xs(normals), strip);
    EXPECT_EQ(mesh.CountTriangles(), 3);
    TMeshObject two;
    two.DrawMode = dmTriangleStrip;
    FillNumberedPositions(two.VertexPositions, 2);
    EXPECT_EQ(two.CountTriangles(), 0);
}

// Groups are chained in list order: the fan's two triangles come first, then the second group's
// single triangle 3,2,1, which reads only its vertex indices because both other lists are null.
// That makes 3 triangles in all.
TEST(MeshObjectTriangles, FaceGroupModeTakesTheGroupsInListOrder) {
    GroupFixture fixture;
    auto& fan = fixture.mesh.FaceGroupList.Add<TFGVertexIndexList>();
    fan.PrimitiveMode = pmTriangleFan;
    FillIndices(fan.VertexIndexList, {7, 8, 9, 10});
    auto& triangles = fixture.mesh.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
    FillIndices(triangles.VertexIndexList, {3, 2, 1});
    EXPECT_EQ(Xs(*fixture.mesh.UnrollTriangles(nullptr, nullptr)), (std::vector<float>{7, 8, 9, 7, 9, 10, 3, 2, 1}));
    EXPECT_EQ(fixture.mesh.CountTriangles(), 3);
}

// Enum values cast from out-of-range integers make CountTriangles, UnrollTriangles and
// AppendTriangles throw EAssertionFailed instead of returning nothing.
TEST(MeshObjectTriangles, AModeOutsideItsValuesIsAnInternalError) {
    TMeshObject mesh;
    mesh.DrawMode = static_cast<TMeshObjectMode>(3);
    EXPECT_THROW(mesh.CountTriangles(), EAssertionFailed);
    EXPECT_THROW(mesh.UnrollTriangles(nullptr, nullptr), EAssertionFailed);
    GroupFixture fixture;
    auto& group = fixture.mesh.FaceGroupList.Add<TFGVertexIndexList>();
    group.PrimitiveMode = static_cast<TFaceGroupMeshPrimitive>(5);
    FillIndices(group.VertexIndexList, {0, 1, 2});
    TAffineVectorList positions;
    EXPECT_THROW(group.AppendTriangles(&positions, nullptr, nullptr), EAssertionFailed);
}

// ExtractTriangles chains each object's unrolled corners: the first object gives 0,1,2, and the
// second, as a strip of four, gives (0,1,2) and (3,2,1). Normals follow the same order, and
// texture coordinates are skipped through null.
TEST(MeshObjectListTriangles, EveryItemAddsItsCornersAndLists) {
    TMeshObjectList list;
    auto& first = list.Add<TMeshObject>();
    FillNumberedPositions(first.VertexPositions, 3);
    FillNumberedPositions(first.VertexNormals, 3, 1);
    auto& second = list.Add<TMeshObject>();
    second.DrawMode = dmTriangleStrip;
    FillNumberedPositions(second.VertexPositions, 4);
    FillNumberedPositions(second.VertexNormals, 4, 1);
    TAffineVectorList normals;
    auto positions = list.ExtractTriangles(nullptr, &normals);
    const std::vector<float> expected{0, 1, 2, 0, 1, 2, 3, 2, 1};
    EXPECT_EQ(Xs(*positions), expected);
    EXPECT_EQ(Xs(normals), expected);
}

// An empty list reports its start values, ±1e30. An object with no positions reports ±infinity.
// Merging those with min and max leaves the list at ±1e30, because min(1e30, inf) is 1e30. The
// morphable object checks that subclasses merge the same way.
TEST(MeshBounds, EmptyObjectsGiveInfinitiesAndTheListItsStartValues) {
    const float inf = std::numeric_limits<float>::infinity();
    TMeshObjectList list;
    TXyz minimum, maximum;
    list.GetExtents(minimum, maximum);
    ExpectXyz(minimum, {1.0e30f, 1.0e30f, 1.0e30f});
    ExpectXyz(maximum, {-1.0e30f, -1.0e30f, -1.0e30f});

    auto& empty = list.Add<TMeshObject>();
    list.Add<TMorphableMeshObject>();
    empty.VertexBounds(minimum, maximum);
    ExpectXyz(minimum, {inf, inf, inf});
    ExpectXyz(maximum, {-inf, -inf, -inf});
    list.GetExtents(minimum, maximum);
    ExpectXyz(minimum, {1.0e30f, 1.0e30f, 1.0e30f});
    ExpectXyz(maximum, {-1.0e30f, -1.0e30f, -1.0e30f});
}

// Each axis is merged separately: x spans -4..2 across both objects, y spans -2..5 from the first
// object alone, and z spans 3..7.
TEST(MeshBounds, TheListWidensByEveryItem) {
    TMeshObjectList list;
    auto& a = list.Add<TMeshObject>();
    a.VertexPositions.AppendXyz(1, -2, 3);
    a.VertexPositions.AppendXyz(2, 5, 3);
    auto& b = list.Add<TMeshObject>();
    b.VertexPositions.AppendXyz(-4, 0, 7);
    TXyz minimum, maximum;
    list.GetExtents(minimum, maximum);
    ExpectXyz(minimum, {-4, -2, 3});
    ExpectXyz(maximum, {2, 5, 7});
}

// Both bounds are inclusive, so the corners count as inside, and a step of 0.001 past any face
// counts as outside. An object with no positions contains not even the origin, which follows from
// its infinite, inverted bounds.
TEST(MeshBounds, ContainsPointIncludesTheBounds) {
    TMeshObject mesh;
    mesh.VertexPositions.AppendXyz(-1, 0, 2);
    mesh.VertexPositions.AppendXyz(1, 3, 4);
    struct Case {
        const char* name;
        TXyz point;
        bool inside;
    };
    const Case cases[] = {
        {"centre", {0, 1.5f, 3}, true},      {"minimum corner", {-1, 0, 2}, true}, {"maximum corner", {1, 3, 4}, true},
        {"beyond x", {1.001f, 1, 3}, false}, {"below y", {0, -0.001f, 3}, false},  {"beyond z", {0, 1, 4.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mesh.ContainsPoint(c.point), c.inside);
    }
    EXPECT_FALSE(TMeshObject().ContainsPoint({0, 0, 0}));
}

// The running values are added to, not reset: (10,0,0) plus (1+4, 2+5, 3+6) gives (15,7,9), and
// count 1 plus two vertices gives 3.
TEST(MeshSums, AccumulateVertexSumAddsToTheRunningValues) {
    TMeshObject mesh;
    mesh.VertexPositions.AppendXyz(1, 2, 3);
    mesh.VertexPositions.AppendXyz(4, 5, 6);
    TXyz sum{10, 0, 0};
    int count = 1;
    mesh.AccumulateVertexSum(sum, count);
    ExpectXyz(sum, {15, 7, 9});
    EXPECT_EQ(count, 3);
}

// Empty on a morphable object clears the base vertex data, face groups and morph targets, but the
// object itself stays in its list.
TEST(MeshEmpty, EachLevelClearsItsOwnData) {
    TMeshObjectList list;
    auto& mesh = list.Add<TMorphableMeshObject>();
    FillNumberedPositions(mesh.VertexPositions, 3);
    FillNumberedPositions(mesh.VertexNormals, 3);
    FillNumberedPositions(mesh.TextureCoords, 3);
    mesh.LightmapCoords.Append({1, 1});
    mesh.VertexColors.Append({1, 1, 1, 1});
    mesh.FaceGroupList.Add<TFGVertexIndexList>();
    mesh.MorphTargetList.AddTarget("smile");
    mesh.Empty();
    EXPECT_EQ(mesh.VertexPositions.Count(), 0);
    EXPECT_EQ(mesh.VertexNormals.Count(), 0);
    EXPECT_EQ(mesh.TextureCoords.Count(), 0);
    EXPECT_EQ(mesh.LightmapCoords.Count(), 0);
    EXPECT_EQ(mesh.VertexColors.Count(), 0);
    EXPECT_EQ(mesh.FaceGroupList.Count(), 0);
    EXPECT_EQ(mesh.MorphTargetList.Count(), 0);
    EXPECT_EQ(list.Count(), 1);  // the object itself stays in its list
}

// Owner links run upward at each level: group to face group list, face group list to mesh, and
// mesh to mesh list. The Remove calls take items out by reference.
TEST(MeshOwnership, ItemsKnowTheirListsUntilRemoved) {
    TMeshObjectList list;
    auto& mesh = list.Add<TMeshObject>();
    auto& group = mesh.FaceGroupList.Add<TFGVertexIndexList>();
    EXPECT_EQ(mesh.Owner, &list);
    EXPECT_EQ(group.Owner, &mesh.FaceGroupList);
    EXPECT_EQ(mesh.FaceGroupList.Owner, &mesh);
    mesh.FaceGroupList.RemoveGroup(group);
    EXPECT_EQ(mesh.FaceGroupList.Count(), 0);
    list.RemoveObject(mesh);
    EXPECT_EQ(list.Count(), 0);
}

// Binding matches names exactly and by letter case; unknown or empty names bind nothing. It
// reaches groups in every object of the list.
TEST(MeshMaterials, BindingFindsExactNamesAndUnbindingClearsThem) {
    TMaterialLibrary library;
    TLibMaterial& bami101 = library.Materials.Add("bami101.bmp");
    TLibMaterial& bami102 = library.Materials.Add("bami102.bmp");
    TMeshObjectList list;
    auto& mesh = list.Add<TMeshObject>();
    struct Case {
        const char* name;
        const char* groupMaterial;
        TLibMaterial* bound;
    };
    const Case cases[] = {
        {"exact name", "bami101.bmp", &bami101},
        {"second material", "bami102.bmp", &bami102},
        {"other letter case", "BAMI101.BMP", nullptr},
        {"unknown name", "bami109.bmp", nullptr},
        {"empty name", "", nullptr},
    };
    // One group is added per case, in order, so group i is checked against cases[i].
    for (const Case& c : cases) mesh.FaceGroupList.Add<TFGVertexIndexList>().GroupMaterialName = c.groupMaterial;
    auto& second = list.Add<TMeshObject>();
    second.FaceGroupList.Add<TFGVertexIndexList>().GroupMaterialName = "bami102.bmp";

    list.BindMaterials(&library);
    for (int i = 0; i < mesh.FaceGroupList.Count(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(mesh.FaceGroupList[i].BoundMaterial, cases[i].bound);
    }
    EXPECT_EQ(second.FaceGroupList[0].BoundMaterial, &bami102);

    list.UnbindMaterials();
    EXPECT_EQ(mesh.FaceGroupList[0].BoundMaterial, nullptr);
    EXPECT_EQ(second.FaceGroupList[0].BoundMaterial, nullptr);

    list.BindMaterials(&library);
    // The first group was bound to bami101 just before this line, so binding with no library also
    // clears existing bindings.
    list.BindMaterials(nullptr);  // no library: nothing bound
    EXPECT_EQ(mesh.FaceGroupList[0].BoundMaterial, nullptr);
}

}  // namespace
}  // namespace kzmv
