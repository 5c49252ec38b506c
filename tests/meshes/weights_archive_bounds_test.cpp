// The weights table read from an archive: its two counts are believed only as far as the
// bytes left can hold rows x influences records, so a damaged archive fails as a short one
// does, before any room is made (allocations are metered).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "meshes/skeleton_mesh_object.h"
#include "skeleton/skeleton.h"
#include "tests/support/allocation_meter.h"

namespace kzmv {
namespace {

constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();

// A skinned mesh object's archive whose table claims rows x influences records and holds
// `recordBytes` bytes of them.
std::string WeightsArchive(std::int32_t rows, std::int32_t influences, std::size_t recordBytes) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    TMorphableMeshObject().StoreTo(writer);
    writer.WriteInteger(0);
    writer.WriteInteger(rows);
    writer.WriteInteger(influences);
    const std::string records(recordBytes, '\x11');
    writer.WriteBlock(std::as_bytes(std::span(records)));
    return stream.AsString();
}

TEST(SkinnedMeshArchiveBounds, CountsBeyondTheBytesLeftAreAReadErrorBeforeAnyRoom) {
    struct Case {
        const char* name;
        std::int32_t rows, influences;
        std::size_t recordBytes;
    };
    const Case cases[] = {
        {"largest row count", Largest, 1, 0},
        {"largest influence count", 1, Largest, 8},
        {"both largest", Largest, Largest, 64},
        {"no rows, largest influence count", 0, Largest, 64},
        {"no rows, more influences than the bytes hold", 0, 9, 8 * 8},
        {"one record short", 2, 3, 5 * 8},
        {"one byte short", 2, 3, 6 * 8 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(WeightsArchive(c.rows, c.influences, c.recordBytes));
        TBinaryReader reader(stream);
        TSkeletonMeshObject mesh;
        test_support::TAllocationMeter meter(std::size_t(1) << 20);
        try {
            mesh.RestoreFrom(reader);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(std::string("Stream read error"), e.Message());
        }
        EXPECT_LE(meter.Totals().Largest, 1024u) << "room made for records that are not there";
    }
}

TEST(SkinnedMeshArchiveBounds, CountsThatFitAreReadWhole) {
    TMemoryStream stream(WeightsArchive(2, 3, 6 * 8));
    TBinaryReader reader(stream);
    TSkeletonMeshObject mesh;
    mesh.RestoreFrom(reader);
    EXPECT_EQ(2, mesh.WeightedVertexCount());
    EXPECT_EQ(3, mesh.InfluencesPerVertex());
    EXPECT_EQ(0x11111111, mesh.BoneWeight(1, 2).NodeId);
    EXPECT_EQ(stream.Size(), stream.Position());
}

TEST(SkinnedMeshArchiveBounds, ManyRowsOfNoInfluenceNeedNoRecords) {
    TMemoryStream stream(WeightsArchive(Largest, 0, 0));
    TBinaryReader reader(stream);
    TSkeletonMeshObject mesh;
    test_support::TAllocationMeter meter(std::size_t(1) << 20);
    mesh.RestoreFrom(reader);
    EXPECT_EQ(Largest, mesh.WeightedVertexCount());
    EXPECT_EQ(0, mesh.InfluencesPerVertex());
}

// Each influence slot's bind-space mesh holds the vertices that have rows, so a few rows of
// many influences under many positions cost as much as their table, not rows x positions.
TEST(SkinnedMeshArchiveBounds, BindSpaceMeshesHoldOnlyTheWeightedVertices) {
    constexpr int positions = 20'000, influences = 200;
    TSkeletonMeshObject mesh;
    for (int i = 0; i < positions; ++i) {
        mesh.VertexPositions.AppendXyz(float(i), 1, 2);
        mesh.VertexNormals.AppendXyz(0, 0, 1);
    }
    mesh.SetInfluencesPerVertex(influences);
    mesh.SetWeightedVertexCount(2);
    TSkeleton skeleton;
    test_support::TAllocationMeter meter;
    mesh.BuildBindSpaceMeshes(skeleton);
    ASSERT_EQ(mesh.BindSpaceMeshCount(), influences);
    for (int slot = 0; slot < influences; ++slot) {
        ASSERT_EQ(mesh.BindSpaceMesh(slot).VertexPositions.Count(), 2);
        ASSERT_EQ(mesh.BindSpaceMesh(slot).VertexNormals.Count(), 2);
    }
    // Copies of every position would take influences x positions x 24 bytes (96 MB).
    EXPECT_LE(meter.Totals().Bytes, std::size_t(4) << 20);
    EXPECT_EQ(mesh.BindSpaceMesh(0).VertexPositions[1].x, 1.0f);  // no bone: the identity
}

}  // namespace
}  // namespace kzmv
