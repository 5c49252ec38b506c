// The weights table of a skinned mesh object, vertex sharing by FindOrAddSkinnedVertex, its
// archive and emptying.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/streams.h"
#include "tests/meshes/skinned_fixtures.h"

namespace kzmv {
namespace {

using testing::BuildTwoBones;
using testing::ExpectThrowMessage;

// Reads every slot of one row, so the archive test can compare a restored table against the
// source.
std::vector<TBoneInfluence> Row(const TSkeletonMeshObject& mesh, int row) {
    std::vector<TBoneInfluence> records;
    for (int slot = 0; slot < mesh.InfluencesPerVertex(); ++slot) records.push_back(mesh.BoneWeight(row, slot));
    return records;
}

// The width is asserted first, so the loop never indexes past the end of expected.
void ExpectRow(const TSkeletonMeshObject& mesh, int row, const std::vector<TBoneInfluence>& expected) {
    SCOPED_TRACE("row " + std::to_string(row));
    ASSERT_EQ(mesh.InfluencesPerVertex(), static_cast<int>(expected.size()));
    for (int slot = 0; slot < mesh.InfluencesPerVertex(); ++slot) {
        EXPECT_EQ(mesh.BoneWeight(row, slot).NodeId, expected[slot].NodeId) << "slot " << slot;
        EXPECT_EQ(mesh.BoneWeight(row, slot).Weight, expected[slot].Weight) << "slot " << slot;
    }
}

// ---- the table ------------------------------------------------------------------------------

TEST(SkinnedMeshTable, AddingTheFirstInfluenceMakesOneRowOfOneRecord) {
    // A new object has no rows and no slots.
    TSkeletonMeshObject mesh;
    EXPECT_EQ(mesh.WeightedVertexCount(), 0);
    EXPECT_EQ(mesh.InfluencesPerVertex(), 0);
    // The first single influence sets the width to 1 and adds one row.
    mesh.AddVertexInfluence(7, 0.25f);
    EXPECT_EQ(mesh.WeightedVertexCount(), 1);
    ExpectRow(mesh, 0, {{7, 0.25f}});
}

TEST(SkinnedMeshTable, AddingThreeInfluencesWidensEveryEarlierRowWithZeroRecords) {
    TSkeletonMeshObject mesh;
    mesh.AddVertexInfluence(4, 1);
    mesh.AddVertexInfluence(5, 0.5f);
    // Three records widen the table to 3, and rows 0 and 1 are padded with {0, 0} records.
    mesh.AddVertexInfluences({{1, 0.2f}, {2, 0.3f}, {3, 0.5f}});
    EXPECT_EQ(mesh.WeightedVertexCount(), 3);
    ExpectRow(mesh, 0, {{4, 1}, {0, 0}, {0, 0}});
    ExpectRow(mesh, 1, {{5, 0.5f}, {0, 0}, {0, 0}});
    ExpectRow(mesh, 2, {{1, 0.2f}, {2, 0.3f}, {3, 0.5f}});
    // A shorter list later fills its slots and leaves the rest of its row zero.
    mesh.AddVertexInfluence(6, 1);
    ExpectRow(mesh, 3, {{6, 1}, {0, 0}, {0, 0}});
    mesh.AddVertexInfluences({{8, 0.5f}, {9, 0.5f}});
    ExpectRow(mesh, 4, {{8, 0.5f}, {9, 0.5f}, {0, 0}});
}

TEST(SkinnedMeshTable, ChangingEitherCountKeepsTheRecordsBothSizesShare) {
    // Starting from rows (10+r, r) and (20+r, r/10) for r = 0, 1, 2.
    struct Case {
        const char* name;
        std::function<void(TSkeletonMeshObject&)> change;
        int rows;
        std::vector<std::vector<TBoneInfluence>> expected;
    };
    const Case cases[] = {
        {"more slots",
         [](TSkeletonMeshObject& m) { m.SetInfluencesPerVertex(3); },
         3,
         {{{10, 0}, {20, 0}, {0, 0}}, {{11, 1}, {21, 0.1f}, {0, 0}}, {{12, 2}, {22, 0.2f}, {0, 0}}}},
        {"fewer slots",
         [](TSkeletonMeshObject& m) { m.SetInfluencesPerVertex(1); },
         3,
         {{{10, 0}}, {{11, 1}}, {{12, 2}}}},
        {"more rows",
         [](TSkeletonMeshObject& m) { m.SetWeightedVertexCount(4); },
         4,
         {{{10, 0}, {20, 0}}, {{11, 1}, {21, 0.1f}}, {{12, 2}, {22, 0.2f}}, {{0, 0}, {0, 0}}}},
        {"fewer rows",
         [](TSkeletonMeshObject& m) { m.SetWeightedVertexCount(2); },
         2,
         {{{10, 0}, {20, 0}}, {{11, 1}, {21, 0.1f}}}},
        {"fewer rows, then more slots",
         [](TSkeletonMeshObject& m) {
             // Rows shrink to 1 first, then width grows. The kept row keeps both records, and its
             // new slot is zero.
             m.SetWeightedVertexCount(1);
             m.SetInfluencesPerVertex(3);
         },
         1,
         {{{10, 0}, {20, 0}, {0, 0}}}},
        {"no slots, then slots again: nothing was kept",
         [](TSkeletonMeshObject& m) {
             // Width 0 discards every record, so widening back to 2 gives zero records. The row
             // count stays 3.
             m.SetInfluencesPerVertex(0);
             m.SetInfluencesPerVertex(2);
         },
         3,
         {{{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}}},
        {"the same counts again change nothing",
         [](TSkeletonMeshObject& m) {
             // Setting the counts already in force leaves the table unchanged.
             m.SetWeightedVertexCount(3);
             m.SetInfluencesPerVertex(2);
         },
         3,
         {{{10, 0}, {20, 0}}, {{11, 1}, {21, 0.1f}}, {{12, 2}, {22, 0.2f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkeletonMeshObject mesh;
        // Each row gets two records, so the table starts 3 rows by 2 slots.
        for (int r = 0; r < 3; ++r) mesh.AddVertexInfluences({{10 + r, float(r)}, {20 + r, float(r) / 10}});
        c.change(mesh);
        ASSERT_EQ(mesh.WeightedVertexCount(), c.rows);
        for (int r = 0; r < c.rows; ++r) ExpectRow(mesh, r, c.expected[r]);
    }
}

TEST(SkinnedMeshTable, NegativeCountsAreAProgrammingError) {
    TSkeletonMeshObject mesh;
    // Both setters throw the plain assertion message for a negative count. Both counts stay 0.
    ExpectThrowMessage<EAssertionFailed>([&] { mesh.SetWeightedVertexCount(-1); }, "Assertion failure");
    ExpectThrowMessage<EAssertionFailed>([&] { mesh.SetInfluencesPerVertex(-2); }, "Assertion failure");
    EXPECT_EQ(mesh.WeightedVertexCount(), 0);
    EXPECT_EQ(mesh.InfluencesPerVertex(), 0);
}

// ---- finding or adding vertices ---------------------------------------------------------------

struct Corner {
    // A one-bone corner when influences is empty.
    int nodeId;
    // When non-empty, the corner uses the list form, and nodeId is ignored.
    std::vector<TBoneInfluence> influences;
    TXyz position;
    TXyz normal;
};

// Picks the FindOrAddSkinnedVertex overload from the corner's shape. It returns the index found or
// added.
int AddCorner(TSkeletonMeshObject& mesh, const Corner& corner) {
    if (corner.influences.empty()) return mesh.FindOrAddSkinnedVertex(corner.nodeId, corner.position, corner.normal);
    return mesh.FindOrAddSkinnedVertex(corner.influences, corner.position, corner.normal);
}

// Positions and normals compare bit for bit, so 0 and -0 differ and an identical NaN matches.
// Weights compare as numbers. The one-bone form matched the 0.5-weight record in a one-slot row,
// but on two-slot rows it skipped {3,0.5} and added a row {3,1}, which it then found. In the
// first-match case, corner 2 widens the table to 2, which pads rows 0 and 1 with {0,0}. It then
// misses row 0 on slot 1 and becomes vertex 2. Corner 3 compares only slot 0, so both rows 0 and 2
// match, and row 0, the first, is returned. A list longer than the current width adds a vertex
// without matching.
TEST(SkinnedMeshFindOrAdd, SharesEqualCornersAndSeparatesDifferentOnes) {
    const TXyz p{1, 2, 3}, n{0, 0, 1};
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        std::vector<int> indices;
        int vertices;
    };
    const Case cases[] = {
        {"same bone, position and normal", {{3, {}, p, n}, {3, {}, p, n}}, {0, 0}, 1},
        {"another bone", {{3, {}, p, n}, {4, {}, p, n}}, {0, 1}, 2},
        {"0 and -0 in a position", {{3, {}, {0, 2, 3}, n}, {3, {}, {-0.0f, 2, 3}, n}}, {0, 1}, 2},
        {"0 and -0 in a normal", {{3, {}, p, {0, 0, 1}}, {3, {}, p, {0, -0.0f, 1}}}, {0, 1}, 2},
        {"another normal", {{3, {}, p, n}, {3, {}, p, {0, 1, 0}}}, {0, 1}, 2},
        {"the same NaN pattern matches",
         {{3, {}, {std::nanf(""), 0, 0}, n}, {3, {}, {std::nanf(""), 0, 0}, n}},
         {0, 0},
         1},
        {"first match wins over a later equal vertex",
         // Vertex 2 is made equal to vertex 0 by the list form's wider rows, which the
         // one-bone form compares only in slot 0.
         {{3, {}, p, n}, {5, {}, p, n}, {3, {{3, 1}, {6, 0.5f}}, p, n}, {3, {}, p, n}},
         {0, 1, 2, 0},
         3},
        {"one-bone form finds a list-form row of one record with weight 0.5",
         {{0, {{3, 0.5f}}, p, n}, {3, {}, p, n}},
         {0, 0},
         1},
        {"list form: same records share",
         {{0, {{1, 0.25f}, {2, 0.75f}}, p, n}, {0, {{1, 0.25f}, {2, 0.75f}}, p, n}},
         {0, 0},
         1},
        {"list form: another weight",
         {{0, {{1, 0.25f}, {2, 0.75f}}, p, n}, {0, {{1, 0.5f}, {2, 0.5f}}, p, n}},
         {0, 1},
         2},
        {"list form: weights compare as numbers, 0 equals -0",
         {{0, {{1, 0.0f}, {2, 1}}, p, n}, {0, {{1, -0.0f}, {2, 1}}, p, n}},
         {0, 0},
         1},
        {"list form: a shorter list compares only its own records",
         {{0, {{1, 0.25f}, {2, 0.75f}}, p, n}, {0, {{1, 0.25f}}, p, n}},
         {0, 0},
         1},
        {"list form: a longer list than the rows is a new vertex",
         {{0, {{1, 0.25f}}, p, n}, {0, {{1, 0.25f}, {0, 0}}, p, n}},
         {0, 1},
         2},
        {"one-bone form on wide rows asks for weight 1",
         {{0, {{3, 0.5f}, {4, 0.5f}}, p, n}, {3, {}, p, n}, {3, {}, p, n}},
         {0, 1, 1},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkeletonMeshObject mesh;
        // The indices are checked in the order the corners are added, because each corner can
        // widen the table for the later ones.
        for (std::size_t k = 0; k < c.corners.size(); ++k) EXPECT_EQ(AddCorner(mesh, c.corners[k]), c.indices[k]) << k;
        // Every added vertex adds one position, one normal and one table row, so the three counts
        // stay equal.
        EXPECT_EQ(mesh.VertexPositions.Count(), c.vertices);
        EXPECT_EQ(mesh.VertexNormals.Count(), c.vertices);
        EXPECT_EQ(mesh.WeightedVertexCount(), c.vertices);
    }
}

TEST(SkinnedMeshFindOrAdd, ANewVertexGetsItsRowPositionAndNormal) {
    TSkeletonMeshObject mesh;
    // The one-bone form stores weight 1. The list form that follows widens the table to 2, so row
    // 0 becomes {9,1},{0,0}.
    EXPECT_EQ(mesh.FindOrAddSkinnedVertex(9, {1, 2, 3}, {0, 1, 0}), 0);
    EXPECT_EQ(mesh.FindOrAddSkinnedVertex({{4, 0.25f}, {5, 0.75f}}, {4, 5, 6}, {1, 0, 0}), 1);
    ExpectRow(mesh, 0, {{9, 1}, {0, 0}});
    ExpectRow(mesh, 1, {{4, 0.25f}, {5, 0.75f}});
    testing::ExpectXyzEq(mesh.VertexPositions[1], {4, 5, 6});
    testing::ExpectXyzEq(mesh.VertexNormals[0], {0, 1, 0});
}

// ---- archives and emptying -------------------------------------------------------------------

std::unique_ptr<TBaseMesh> MeshWithTwoSkinnedObjects() {
    auto mesh = std::make_unique<TBaseMesh>();
    // Both objects bind to the two-bone skeleton. "single" has one-slot rows, and "weighted" has
    // two-slot rows.
    BuildTwoBones(mesh->Skeleton());
    auto& single = mesh->MeshObjects().Add<TSkeletonMeshObject>();
    single.MeshName = "single";
    single.FindOrAddSkinnedVertex(0, {1, 3, 3}, {0, 1, 0});
    single.FindOrAddSkinnedVertex(1, {1, 4, 5}, {0, 0, 1});
    auto& weighted = mesh->MeshObjects().Add<TSkeletonMeshObject>();
    weighted.MeshName = "weighted";
    weighted.FindOrAddSkinnedVertex({{0, 0.25f}, {1, 0.75f}}, {2, 4, 3}, {1, 0, 0});
    // A one-record list on a width-2 table fills slot 0 and leaves slot 1 as {0,0}.
    weighted.FindOrAddSkinnedVertex({{1, 1}}, {1, 5, 3}, {0, 0, 1});
    // Bind-space meshes are built after every vertex is added. The archive test expects one per
    // slot: 1 for "single" and 2 for "weighted".
    single.BuildBindSpaceMeshes(mesh->Skeleton());
    weighted.BuildBindSpaceMeshes(mesh->Skeleton());
    return mesh;
}

// Turns bone A by 30 degrees about z and deforms.
void TurnBoneA(TBaseMesh& mesh) {
    TSkeletonFrame& frame = mesh.Skeleton().ActiveFrame();
    // Replaces bone A's rotation with 30 degrees (HalfPi / 3) about z, then marks the frame's
    // local matrices stale before deforming.
    frame.RotationList.StoreAt(0, {0, 0, testing::HalfPi / 3});
    frame.InvalidateLocalMatrices();
    mesh.Skeleton().DeformMeshes(true);
}

TEST(SkinnedMeshArchive, AListRoundTripKeepsTheTableAndRebuildsTheBindSpaceMeshes) {
    auto source = MeshWithTwoSkinnedObjects();
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    source->MeshObjects().StoreTo(writer);

    TBaseMesh copy;
    // The copy gets the same skeleton before restoring, so its deformed vertices can be compared
    // with the source's.
    BuildTwoBones(copy.Skeleton());
    // Rewinds past what was written, so reading starts at the first byte.
    stream.Seek(0);
    TBinaryReader reader(stream);
    copy.MeshObjects().RestoreFrom(reader);
    ASSERT_EQ(copy.MeshObjects().Count(), 2);

    for (int k = 0; k < 2; ++k) {
        const auto& original = static_cast<const TSkeletonMeshObject&>(source->MeshObjects()[k]);
        // dynamic_cast checks that restoring recreated the skinned class, not just a plain mesh
        // object.
        const auto* read = dynamic_cast<const TSkeletonMeshObject*>(&copy.MeshObjects()[k]);
        ASSERT_NE(read, nullptr);
        SCOPED_TRACE(read->MeshName);
        EXPECT_EQ(read->MeshName, original.MeshName);
        EXPECT_EQ(read->WeightedVertexCount(), original.WeightedVertexCount());
        ASSERT_EQ(read->InfluencesPerVertex(), original.InfluencesPerVertex());
        for (int r = 0; r < original.WeightedVertexCount(); ++r) {
            const auto records = Row(original, r);
            ExpectRow(*read, r, records);
        }
        // Restoring rebuilds the bind-space meshes, one per slot, without a call to
        // BuildBindSpaceMeshes.
        EXPECT_EQ(read->BindSpaceMeshCount(), original.InfluencesPerVertex());
    }

    // The same turn is applied to both meshes. Matching output shows the restored tables and
    // bind-space meshes deform like the originals.
    TurnBoneA(*source);
    TurnBoneA(copy);
    for (int k = 0; k < 2; ++k) {
        const TMeshObject& original = source->MeshObjects()[k];
        const TMeshObject& read = copy.MeshObjects()[k];
        ASSERT_EQ(read.VertexPositions.Count(), original.VertexPositions.Count());
        for (int i = 0; i < original.VertexPositions.Count(); ++i) {
            SCOPED_TRACE("object " + std::to_string(k) + " vertex " + std::to_string(i));
            testing::ExpectXyzEq(read.VertexPositions[i], original.VertexPositions[i]);
            testing::ExpectXyzEq(read.VertexNormals[i], original.VertexNormals[i]);
        }
    }
}

TEST(SkinnedMeshArchive, AnotherVersionIsRefused) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    // Writes a morphable object's archive, then version 1 and two zero integers, in the layout a
    // skinned object's archive continues with.
    TMorphableMeshObject().StoreTo(writer);
    writer.WriteInteger(1);
    writer.WriteInteger(0);
    writer.WriteInteger(0);
    stream.Seek(0);
    TBinaryReader reader(stream);
    TSkeletonMeshObject mesh;
    // Version 1 is refused with an EFilerException that names the class and the version.
    ExpectThrowMessage<EFilerException>([&] { mesh.RestoreFrom(reader); },
                                        "TSkeletonMeshObject : unknown archive version 1");
}

TEST(SkinnedMeshEmpty, FreesTheTableAndTheBindSpaceMeshes) {
    auto mesh = MeshWithTwoSkinnedObjects();
    auto& weighted = static_cast<TSkeletonMeshObject&>(mesh->MeshObjects()[1]);
    ASSERT_EQ(weighted.BindSpaceMeshCount(), 2);
    // Empty clears the table, the bind-space meshes, the positions and the normals.
    weighted.Empty();
    EXPECT_EQ(weighted.WeightedVertexCount(), 0);
    EXPECT_EQ(weighted.InfluencesPerVertex(), 0);
    EXPECT_EQ(weighted.BindSpaceMeshCount(), 0);
    EXPECT_EQ(weighted.VertexPositions.Count(), 0);
    EXPECT_EQ(weighted.VertexNormals.Count(), 0);
    // With no bind-space meshes left, applying a frame throws a list index error for index 0.
    ExpectThrowMessage<EStringListError>([&] { weighted.ApplyActiveFrame(mesh->Skeleton(), true); },
                                         "List index out of bounds (0)");
    // Filled again from nothing, it starts with one-record rows.
    EXPECT_EQ(weighted.FindOrAddSkinnedVertex(1, {1, 2, 3}, {0, 0, 1}), 0);
    // The emptied table restarts at width 1, and the one-bone form stores weight 1.
    ExpectRow(weighted, 0, {{1, 1}});
}

}  // namespace
}  // namespace kzmv
