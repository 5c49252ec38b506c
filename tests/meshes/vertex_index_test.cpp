// The indexes answer as the linear searches they stand in for, on random corners with many
// duplicates, both zeros and NaN bit patterns, including lists grown by others in between.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "meshes/skinned_vertex_index.h"

namespace kzmv {
namespace {

// Few distinct values, so that equal and nearly equal corners are common: 0, -0, two NaN
// patterns and two ordinary numbers.
float RandomComponent(std::mt19937& random) {
    // The table is built once, and the remainder of the draw picks one of its six entries, so
    // three draws give only 216 possible vectors and repeats among 3000 corners are certain.
    static const float values[] = {0.0f, -0.0f, std::bit_cast<float>(0x7FC00000u), std::bit_cast<float>(0x7FC00001u),
                                   1.5f, -2.0f};
    return values[random() % 6];
}

TXyz RandomVector(std::mt19937& random) {
    // A braced list evaluates its three calls left to right, so one seed yields the same vectors
    // on every compiler.
    return {RandomComponent(random), RandomComponent(random), RandomComponent(random)};
}

TVertexBoneWeightDynArray RandomLinks(std::mt19937& random) {
    // Lists hold 0 to 3 links, and each link's node is 0 or 1 with weight 1.0 or 0.5, so equal
    // lists recur often and the empty list is exercised too.
    TVertexBoneWeightDynArray links(random() % 4);
    for (auto& link : links) link = {static_cast<int>(random() % 2), (random() % 2) ? 1.0f : 0.5f};
    return links;
}

// Used for stored positions and normals, whose components include NaN patterns and both zeros,
// which float == cannot tell apart or match to themselves.
bool SameBits(const TXyz& a, const TXyz& b) { return BitEqual(a, b); }

// Both meshes get the same corners, one through its own linear search and one through the index;
// each returned index must agree, and so must the final vertices and weights.
TEST(SkinnedVertexIndex, AnswersAsTheLinearSearch) {
    struct Case {
        const char* name;
        int listFormPercent;  // corners using the list form
    };
    const Case cases[] = {{"one-bone form only", 0}, {"both forms", 30}, {"list form only", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case restarts from the same seed, so a failure replays from its case name and
        // corner number.
        std::mt19937 random(5);
        TSkeletonMeshObject linear, indexed;
        // All the index's additions land in `indexed`, which is compared with `linear` once the
        // loop ends.
        TSkinnedVertexIndex index(indexed);
        for (int k = 0; k < 3000; ++k) {
            const TXyz position = RandomVector(random), normal = RandomVector(random);
            int expected, got;
            // With 0 the test int < 0 never holds, so only the one-bone form is used; with 100 it
            // always holds, because the remainder is at most 99.
            if (int(random() % 100) < c.listFormPercent) {
                const auto links = RandomLinks(random);
                expected = linear.FindOrAddSkinnedVertex(links, position, normal);
                got = index.FindOrAdd(links, position, normal);
            } else {
                // Node ids 0 to 2 overlap the ids 0 and 1 used in link lists.
                const int nodeId = static_cast<int>(random() % 3);
                expected = linear.FindOrAddSkinnedVertex(nodeId, position, normal);
                got = index.FindOrAdd(nodeId, position, normal);
            }
            ASSERT_EQ(got, expected) << "corner " << k;
            // Vertices added behind the index's back are found too.
            if (k % 500 == 499) {
                const TXyz extra = RandomVector(random);
                ASSERT_EQ(indexed.FindOrAddSkinnedVertex(2, extra, extra),
                          linear.FindOrAddSkinnedVertex(2, extra, extra));
            }
        }
        ASSERT_EQ(indexed.VertexPositions.Count(), linear.VertexPositions.Count());
        // The slot loop below reads weights from both meshes up to linear's influence count, so
        // the two counts must match first.
        ASSERT_EQ(indexed.InfluencesPerVertex(), linear.InfluencesPerVertex());
        for (int i = 0; i < linear.VertexPositions.Count(); ++i) {
            ASSERT_TRUE(SameBits(indexed.VertexPositions[i], linear.VertexPositions[i])) << i;
            ASSERT_TRUE(SameBits(indexed.VertexNormals[i], linear.VertexNormals[i])) << i;
            for (int s = 0; s < linear.InfluencesPerVertex(); ++s) {
                ASSERT_EQ(indexed.BoneWeight(i, s).NodeId, linear.BoneWeight(i, s).NodeId);
                ASSERT_EQ(indexed.BoneWeight(i, s).Weight, linear.BoneWeight(i, s).Weight);
            }
        }
    }
}

// After Empty the index must not answer its stale 1 for {4,5,6}; it answers 0, and the repeat
// returns 0 again, so the new entry is indexed.
TEST(SkinnedVertexIndex, StartsOverWhenTheMeshWasEmptied) {
    TSkeletonMeshObject mesh;
    TSkinnedVertexIndex index(mesh);
    EXPECT_EQ(index.FindOrAdd(1, {1, 2, 3}, {0, 0, 1}), 0);
    EXPECT_EQ(index.FindOrAdd(1, {4, 5, 6}, {0, 0, 1}), 1);
    mesh.Empty();
    EXPECT_EQ(index.FindOrAdd(1, {4, 5, 6}, {0, 0, 1}), 0);
    EXPECT_EQ(index.FindOrAdd(1, {4, 5, 6}, {0, 0, 1}), 0);
}

TEST(VectorListIndex, AnswersAsFindOrAppend) {
    std::mt19937 random(9);
    TAffineVectorList linear, indexed;
    TVectorListIndex index(indexed);
    for (int k = 0; k < 3000; ++k) {
        // With z fixed at 0 there are only 36 distinct vectors, so nearly every one of the 3000
        // calls is a lookup rather than an append.
        const TXyz v = {RandomComponent(random), RandomComponent(random), 0};
        ASSERT_EQ(index.FindOrAppend(v), linear.FindOrAppend(v)) << k;
        // At k = 699, 1399, 2099 and 2799 the list grows through Append directly, bypassing the
        // index, and both lists must give the same position.
        if (k % 700 == 699) {
            const TXyz extra = RandomVector(random);
            ASSERT_EQ(indexed.Append(extra), linear.Append(extra));
        }
    }
    ASSERT_EQ(indexed.Count(), linear.Count());
    for (int i = 0; i < linear.Count(); ++i) ASSERT_TRUE(SameBits(indexed[i], linear[i])) << i;
}

TEST(VectorListIndex, FollowsItemsChangedOrRemovedBehindItsBack) {
    TAffineVectorList list;
    TVectorListIndex index(list);
    EXPECT_EQ(index.FindOrAppend({1, 0, 0}), 0);
    EXPECT_EQ(index.FindOrAppend({2, 0, 0}), 1);
    // Once item 0 holds {3,0,0}, {1,0,0} is no longer in the list, so the index must append it at
    // 2 rather than answer its stale 0.
    list.StoreAt(0, {3, 0, 0});
    EXPECT_EQ(index.FindOrAppend({1, 0, 0}), 2);
    list.Clear();
    // After Clear the list starts over, so the first vector found or appended is at 0 again.
    EXPECT_EQ(index.FindOrAppend({2, 0, 0}), 0);
}

}  // namespace
}  // namespace kzmv
