// Extents, centroid, auto-centering, ray hits and silhouettes of a base mesh built by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "meshes/free_form.h"

namespace kzmv {
namespace {

// Appends a plain mesh object holding only the given positions, in order, with no face lists. The
// ray and silhouette tests treat each run of three consecutive points as one triangle. The
// reference is returned so that a test can edit the vertices later.
TMeshObject& AddPoints(TBaseMesh& mesh, std::initializer_list<TXyz> points) {
    auto& object = mesh.MeshObjects().Add<TMeshObject>();
    for (const TXyz& p : points) object.VertexPositions.Append(p);
    return object;
}

// Compares each component with a tolerance of 1e-5 because centering and ray hits are computed in
// float.
void ExpectXyz(const TXyz& got, const TXyz& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
}

// Also compares w, so a point (w 1) is not mistaken for a direction (w 0).
void ExpectVector(const TVector4f& got, const TVector4f& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
    EXPECT_NEAR(got.w, want.w, 1e-5);
}

// ---- extents -------------------------------------------------------------------------------

TEST(BaseMeshExtents, HalfExtentsTakeTheLargerDistanceFromTheOrigin) {
    // Each case has two corner points for one mesh object and the half extents expected from them,
    // with w 0.
    struct Case {
        const char* name;
        TXyz a, b;
        TVector4f want;
    };
    // Each axis takes the larger of |min| and |max|. In "minimum further out", x spans -7..3,
    // giving 7, and z spans -0.5..0.25, giving 0.5. A flat axis gives 0.
    const Case cases[] = {
        {"all positive", {2, 1, 3}, {5, 4, 6}, {5, 4, 6, 0}},
        {"minimum further out", {-7, -8, -0.5f}, {3, 2, 0.25f}, {7, 8, 0.5f, 0}},
        {"off centre on both sides", {-1, -2, -3}, {1, 2, 3}, {1, 2, 3, 0}},
        {"flat along z", {-2, 0, 0}, {1, 1, 0}, {2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFreeForm mesh;
        AddPoints(mesh, {c.a, c.b});
        ExpectVector(mesh.LocalHalfExtents(), c.want);
    }
}

// The objects span x 2..5 and -7..3 together, so the largest distance along x is 7, and along y it
// is 1.
TEST(BaseMeshExtents, HalfExtentsSpanEveryMeshObject) {
    TFreeForm mesh;
    AddPoints(mesh, {{2, 0, 0}, {5, 0, 0}});
    AddPoints(mesh, {{-7, 1, 0}, {3, 1, 0}});
    ExpectVector(mesh.LocalHalfExtents(), {7, 1, 0, 0});
}

// The value is computed once and kept. Editing a position through the object does not reach it;
// InvalidateStructure does.
TEST(BaseMeshExtents, HalfExtentsAreCachedUntilTheStructureChanges) {
    TFreeForm mesh;
    TMeshObject& object = AddPoints(mesh, {{2, 0, 0}, {5, 0, 0}});
    ExpectVector(mesh.LocalHalfExtents(), {5, 0, 0, 0});
    // A direct write into the position list does not invalidate the cached half extents.
    object.VertexPositions[1] = {9, 0, 0};
    ExpectVector(mesh.LocalHalfExtents(), {5, 0, 0, 0});
    mesh.InvalidateStructure();
    ExpectVector(mesh.LocalHalfExtents(), {9, 0, 0, 0});
}

// With no vertices to measure, every axis reports 1e30. After invalidation, an object without
// vertices still changes nothing.
TEST(BaseMeshExtents, WithoutMeshObjectsTheHalfExtentsAreHuge) {
    TFreeForm mesh;
    ExpectVector(mesh.LocalHalfExtents(), {1.0e30f, 1.0e30f, 1.0e30f, 0});
    mesh.MeshObjects().Add<TMeshObject>();  // an object without vertices adds nothing
    mesh.InvalidateStructure();
    EXPECT_EQ(mesh.LocalHalfExtents().x, 1.0e30f);
}

// The minimum starts at +infinity and the maximum at -infinity, so the first vertex sets both.
// With no vertices they stay as they started.
TEST(BaseMeshExtents, MeshExtentsWidenFromInfinity) {
    TFreeForm mesh;
    TXyz minimum, maximum;
    mesh.MeshExtents(minimum, maximum);
    constexpr float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(minimum.x, inf);
    EXPECT_EQ(minimum.z, inf);
    EXPECT_EQ(maximum.y, -inf);
    AddPoints(mesh, {{2, -1, 4}, {5, 3, 4}});
    AddPoints(mesh, {{-7, 1, 0}});
    mesh.MeshExtents(minimum, maximum);
    // The extents cover all three vertices across both objects: x from -7 to 5, y from -1 to 3, z
    // from 0 to 4.
    ExpectXyz(minimum, {-7, -1, 0});
    ExpectXyz(maximum, {5, 3, 4});
}

// Averages all vertices together rather than per object: x (0+2+4)/3 = 2, y 6/3 = 2, z -3/3 = -1.
// An empty mesh gives the origin.
TEST(BaseMeshExtents, VertexCentroidAveragesEveryVertex) {
    TFreeForm mesh;
    ExpectXyz(mesh.VertexCentroid(), {0, 0, 0});
    AddPoints(mesh, {{0, 0, 0}, {2, 0, 0}});
    AddPoints(mesh, {{4, 6, -3}});
    ExpectXyz(mesh.VertexCentroid(), {2, 2, -1});
}

// ---- auto-centering ------------------------------------------------------------------------

TEST(BaseMeshAutoCentering, EachFlagMovesItsAxisOnly) {
    // The flags are bits, so a case can combine several of them.
    struct Case {
        const char* name;
        TMeshAutoCenterings flags;
        TXyz wantDelta;
    };
    // Vertices span x 2..6, y 1..3, z -4..0; two more at (3, 1, -4) put the centroid at
    // (3.5, 1.5, -3), away from the box centre (4, 2, -2).
    const Case cases[] = {
        {"none", 0, {0, 0, 0}},
        {"x", macCenterX, {-4, 0, 0}},
        {"y", macCenterY, {0, -2, 0}},
        {"z", macCenterZ, {0, 0, 2}},
        {"x and z", macCenterX | macCenterZ, {-4, 0, 2}},
        {"all three", macCenterX | macCenterY | macCenterZ, {-4, -2, 2}},
        {"barycenter", macUseBarycenter, {-3.5f, -1.5f, 3}},
        {"barycenter wins over the axes", macUseBarycenter | macCenterX, {-3.5f, -1.5f, 3}},
    };
    // a and b fix the box. Repeating inner pulls the centroid off the box centre: x (2+6+3+3)/4 =
    // 3.5, and the box centre along x is 4, giving a delta of -4.
    const TXyz a{2, 1, -4}, b{6, 3, 0}, inner{3, 1, -4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFreeForm mesh;
        AddPoints(mesh, {a, b});
        AddPoints(mesh, {inner, inner});
        mesh.AutoCentering = c.flags;
        mesh.ApplyAutoCentering();
        // The same delta must reach every vertex of both mesh objects, not only the first.
        ExpectXyz(mesh.MeshObjects()[0].VertexPositions[0], a + c.wantDelta);
        ExpectXyz(mesh.MeshObjects()[0].VertexPositions[1], b + c.wantDelta);
        ExpectXyz(mesh.MeshObjects()[1].VertexPositions[1], inner + c.wantDelta);
    }
}

// The only position lies in a morph target, and the object's own vertex list is empty. Barycentric
// centering finds no vertex, so the target point stays at (1, 2, 3).
TEST(BaseMeshAutoCentering, BarycenterWithoutVerticesMovesNothing) {
    TFreeForm mesh;
    auto& morphable = mesh.MeshObjects().Add<TMorphableMeshObject>();
    morphable.MorphTargetList.AddTarget().VertexPositions.AppendXyz(1, 2, 3);
    mesh.AutoCentering = macUseBarycenter;
    mesh.ApplyAutoCentering();
    ExpectXyz(morphable.MorphTargetList[0].VertexPositions[0], {1, 2, 3});
}

// ---- rays ----------------------------------------------------------------------------------

// Two triangles facing +z (counter-clockwise seen from above), at z = -2 and z = 0; the far
// one comes first so that the nearest hit must be chosen, not the first.
void AddTwoLayers(TBaseMesh& mesh) {
    // The first three points form the triangle at z = -2 and the next three the one at z = 0.
    AddPoints(mesh, {{-1, -1, -2}, {1, -1, -2}, {0, 1, -2}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}});
}

// start is a point (w 1) and direction a vector (w 0). wantPoint and wantNormal are ignored when
// no hit is expected.
struct RayCase {
    const char* name;
    TVector4f start, direction;
    bool wantHit;
    TVector4f wantPoint, wantNormal;
};

void CheckRay(TBaseMesh& mesh, const RayCase& c) {
    SCOPED_TRACE(c.name);
    // The sentinel shows that a missed ray leaves both output vectors untouched.
    const TVector4f junk{-99, -99, -99, -99};
    TVector4f point = junk, normal = junk;
    ASSERT_EQ(mesh.IntersectRay(c.start, c.direction, &point, &normal), c.wantHit);
    if (!c.wantHit) {
        ExpectVector(point, junk);
        ExpectVector(normal, junk);
        return;
    }
    ExpectVector(point, c.wantPoint);
    // The normal is scaled to unit length before the comparison, so only its direction is checked.
    // w is compared as returned.
    const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    ASSERT_GT(length, 0);
    ExpectVector({normal.x / length, normal.y / length, normal.z / length, normal.w}, c.wantNormal);
}

TEST(BaseMeshRays, NearestHitAmongTheTriangles) {
    // The ray going down between the layers has a direction of length 3 and still hits at z = -2.
    // The slanted ray from (1.1, -0.2, 1) reaches z = 0 at x 0.1. At y 0.9 the triangles span only
    // x -0.05..0.05, so the ray beside them misses. The ray lying in the near layer's plane misses
    // as well.
    const RayCase cases[] = {
        {"from above the near layer", {0.1f, -0.2f, 5, 1}, {0, 0, -1, 0}, true, {0.1f, -0.2f, 0, 1}, {0, 0, 1, 0}},
        {"from below the far layer", {0.1f, -0.2f, -5, 1}, {0, 0, 1, 0}, true, {0.1f, -0.2f, -2, 1}, {0, 0, 1, 0}},
        {"between the layers going down", {0, 0, -1, 1}, {0, 0, -3, 0}, true, {0, 0, -2, 1}, {0, 0, 1, 0}},
        {"a slanted ray", {1.1f, -0.2f, 1, 1}, {-1, 0, -1, 0}, true, {0.1f, -0.2f, 0, 1}, {0, 0, 1, 0}},
        {"beside the triangles", {0.9f, 0.9f, 5, 1}, {0, 0, -1, 0}, false, {}, {}},
        {"pointing away", {0.1f, -0.2f, 5, 1}, {0, 0, 1, 0}, false, {}, {}},
        {"parallel to the layers", {-5, 0, 0, 1}, {1, 0, 0, 0}, false, {}, {}},
    };
    TFreeForm mesh;
    AddTwoLayers(mesh);
    for (const RayCase& c : cases) CheckRay(mesh, c);
}

// Starting at 11.5, -1.5 the ray is local (0.75, -0.75), which lies inside the triangle. The same
// offset unscaled, (1.5, -1.5), would lie below it. The unmoved place maps to local x -4.95, a
// miss.
TEST(BaseMeshRays, HitsAreConvertedThroughTheMeshPlacement) {
    // Moved by 10 along x and scaled by 2: the layers lie at absolute z 0 and -4.
    const RayCase cases[] = {
        {"near layer", {10.2f, -0.4f, 5, 1}, {0, 0, -1, 0}, true, {10.2f, -0.4f, 0, 1}, {0, 0, 1, 0}},
        {"far layer from below", {10.2f, -0.4f, -9, 1}, {0, 0, 1, 0}, true, {10.2f, -0.4f, -4, 1}, {0, 0, 1, 0}},
        {"inside the local triangle only when scaled",
         {11.5f, -1.5f, 5, 1},
         {0, 0, -1, 0},
         true,
         {11.5f, -1.5f, 0, 1},
         {0, 0, 1, 0}},
        {"at the unmoved place", {0.1f, -0.2f, 5, 1}, {0, 0, -1, 0}, false, {}, {}},
    };
    TFreeForm mesh;
    AddTwoLayers(mesh);
    mesh.Position.SetPoint(10, 0, 0);
    mesh.Scale.SetVector(2, 2, 2);
    for (const RayCase& c : cases) CheckRay(mesh, c);
}

// Only the normal flips; the hit point is the same as without inversion.
TEST(BaseMeshRays, InvertedMeshNegatesTheNormal) {
    TFreeForm mesh;
    AddTwoLayers(mesh);
    mesh.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
    CheckRay(mesh, {"inverted", {0.1f, -0.2f, 5, 1}, {0, 0, -1, 0}, true, {0.1f, -0.2f, 0, 1}, {0, 0, -1, 0}});
}

// Null output pointers are accepted, and only the boolean result is reported.
TEST(BaseMeshRays, OutputsAreOptional) {
    TFreeForm mesh;
    AddTwoLayers(mesh);
    EXPECT_TRUE(mesh.IntersectRay({0.1f, -0.2f, 5, 1}, {0, 0, -1, 0}, nullptr, nullptr));
}

// Neither an empty mesh nor a lone edge offers a triangle to hit.
TEST(BaseMeshRays, WithoutTrianglesNothingIsHit) {
    TFreeForm mesh;
    EXPECT_FALSE(mesh.IntersectRay({0, 0, 5, 1}, {0, 0, -1, 0}, nullptr, nullptr));
    AddPoints(mesh, {{-1, -1, 0}, {1, -1, 0}});  // two corners make no triangle
    EXPECT_FALSE(mesh.IntersectRay({0, -1, 5, 1}, {0, 0, -1, 0}, nullptr, nullptr));
}

// ---- silhouettes ---------------------------------------------------------------------------

// The cube [-1, 1]^3, each face two triangles wound counter-clockwise seen from outside.
void AddCube(TBaseMesh& mesh) {
    // Each quad becomes triangles (0, 1, 2) and (0, 2, 3), giving 36 unshared vertex entries. A
    // shared edge therefore exists only as two equal positions in different triangles.
    auto& object = mesh.MeshObjects().Add<TMeshObject>();
    const std::array<std::array<TXyz, 4>, 6> faces = {{
        {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}},
        {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}},
        {{{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}},
        {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}},
        {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}},
        {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}},
    }};
    for (const auto& f : faces)
        for (const int corner : {0, 1, 2, 0, 2, 3}) object.VertexPositions.Append(f[corner]);
}

using Point = std::array<float, 3>;
using Edge = std::pair<Point, Point>;

// The endpoints are ordered with std::array's lexicographic less-than, so an edge compares equal
// whichever way round it was emitted.
Edge MakeEdge(const TXyz& a, const TXyz& b) {
    Point p{a.x, a.y, a.z}, q{b.x, b.y, b.z};
    return p < q ? Edge{p, q} : Edge{q, p};
}

// Indices come in pairs, one pair per edge, pointing into Vertices. The set drops order and
// duplicates, which is why the caller also checks the index count.
std::set<Edge> EdgesOf(const TSilhouette& silhouette) {
    std::set<Edge> edges;
    for (std::size_t i = 0; i + 1 < silhouette.Indices.size(); i += 2)
        edges.insert(
            MakeEdge(silhouette.Vertices[silhouette.Indices[i]], silhouette.Vertices[silhouette.Indices[i + 1]]));
    return edges;
}

TEST(BaseMeshSilhouette, CubeOutlineSeenFromAPoint) {
    struct Case {
        const char* name;
        TXyz seenFrom;
        std::vector<Edge> want;
    };
    // From (5, 0, 0) only the +x face looks at the viewer, so its four borders form the outline
    // and its diagonal does not. From (5, 5, 0), the +x and +y faces share the edge x = y = 1, and
    // that edge is left out.
    const Case cases[] = {
        {"one face seen",
         {5, 0, 0},
         {MakeEdge({1, -1, -1}, {1, 1, -1}), MakeEdge({1, 1, -1}, {1, 1, 1}), MakeEdge({1, 1, 1}, {1, -1, 1}),
          MakeEdge({1, -1, 1}, {1, -1, -1})}},
        {"two faces seen",
         {5, 5, 0},
         {MakeEdge({1, -1, -1}, {1, -1, 1}), MakeEdge({1, -1, -1}, {1, 1, -1}), MakeEdge({1, -1, 1}, {1, 1, 1}),
          MakeEdge({-1, 1, -1}, {-1, 1, 1}), MakeEdge({-1, 1, -1}, {1, 1, -1}), MakeEdge({-1, 1, 1}, {1, 1, 1})}},
        {"three faces seen",
         {5, 5, 5},
         {MakeEdge({1, -1, -1}, {1, -1, 1}), MakeEdge({1, -1, -1}, {1, 1, -1}), MakeEdge({-1, 1, -1}, {1, 1, -1}),
          MakeEdge({-1, 1, -1}, {-1, 1, 1}), MakeEdge({-1, -1, 1}, {-1, 1, 1}), MakeEdge({-1, -1, 1}, {1, -1, 1})}},
        {"from inside no face is seen", {0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFreeForm mesh;
        AddCube(mesh);
        const TSilhouette silhouette = mesh.BuildSilhouette({c.seenFrom, false});
        // Two indices per edge. A count that differs exposes repeated edges that the set
        // comparison would hide.
        EXPECT_EQ(silhouette.Indices.size(), 2 * c.want.size());
        EXPECT_EQ(EdgesOf(silhouette), std::set<Edge>(c.want.begin(), c.want.end()));
    }
}

// A lone triangle has three open edges. They all count when it faces the point (0, 0, 3),
// counter-clockwise from above, and none count from below.
TEST(BaseMeshSilhouette, OpenEdgesOfFacingTrianglesBelongToIt) {
    TFreeForm mesh;
    AddPoints(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const std::set<Edge> all = {MakeEdge({0, 0, 0}, {1, 0, 0}), MakeEdge({1, 0, 0}, {0, 1, 0}),
                                MakeEdge({0, 1, 0}, {0, 0, 0})};
    EXPECT_EQ(EdgesOf(mesh.BuildSilhouette({{0, 0, 3}, false})), all);
    EXPECT_TRUE(mesh.BuildSilhouette({{0, 0, -3}, false}).Indices.empty());
}

}  // namespace
}  // namespace kzmv
