// The bone lookup table: the same answers as a table indexed by NodeId (slots 0 to the largest
// NodeId, empty slots none, the later bone in pre-order for a shared NodeId, negative NodeIds
// left out), with memory that follows the number of bones, not the largest NodeId.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "skeleton/skeleton.h"
#include "tests/support/allocation_meter.h"

namespace kzmv {
namespace {

constexpr int LargestInt = std::numeric_limits<int>::max();

// What the lookup answers for one NodeId: a bone, none, or the list index error.
struct TAnswer {
    bool IndexError = false;
    const TSkeletonBone* Bone = nullptr;
};

TAnswer Ask(TSkeleton& skeleton, int nodeId) {
    try {
        return {false, skeleton.LookupBone(nodeId)};
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(nodeId) + ")");
        return {true, nullptr};
    }
}

// The table as a vector indexed by NodeId, built the plain way: pre-order, each bone written
// into its slot, the table lengthened to hold it. Only for small NodeIds.
std::vector<const TSkeletonBone*> PlainTable(const TSkeletonBoneList& list, std::vector<const TSkeletonBone*> table) {
    for (int i = 0; i < list.Count(); ++i) {
        const TSkeletonBone* bone = list.BoneAt(i);
        if (bone->NodeId >= 0) {
            if (table.size() <= std::size_t(bone->NodeId)) table.resize(std::size_t(bone->NodeId) + 1, nullptr);
            table[bone->NodeId] = bone;
        }
        table = PlainTable(*bone, std::move(table));
    }
    return table;
}

void ExpectAnswers(TSkeleton& skeleton, int nodeId, std::optional<std::string> boneName) {
    SCOPED_TRACE("NodeId " + std::to_string(nodeId));
    const TAnswer answer = Ask(skeleton, nodeId);
    if (!boneName) {
        EXPECT_TRUE(answer.IndexError);
        return;
    }
    ASSERT_FALSE(answer.IndexError);
    if (boneName->empty())
        EXPECT_EQ(answer.Bone, nullptr);
    else
        EXPECT_TRUE(answer.Bone != nullptr && answer.Bone->Name == *boneName) << "expected " << *boneName;
}

TEST(BoneLookup, HugeNodeIdsNeedNoTableOfTheirSize) {
    struct Case {
        const char* name;
        int nodeId;
    };
    const Case cases[] = {{"two thousand million", 2'000'000'000}, {"the largest int", LargestInt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSkeleton skeleton;
        TSkeletonBone& low = skeleton.RootBoneList.AddBone(2, "low");
        low.AddBone(c.nodeId, "huge");
        test_support::TAllocationMeter meter(std::size_t(1) << 20);
        ExpectAnswers(skeleton, c.nodeId, "huge");
        ExpectAnswers(skeleton, 2, "low");
        ExpectAnswers(skeleton, 0, "");
        ExpectAnswers(skeleton, c.nodeId - 1, "");
        ExpectAnswers(skeleton, -1, std::nullopt);
        if (c.nodeId < LargestInt) ExpectAnswers(skeleton, c.nodeId + 1, std::nullopt);
        EXPECT_LE(meter.Totals().Largest, 1024u);
    }
}

TEST(BoneLookup, NegativeNodeIdsHaveNoSlot) {
    TSkeleton skeleton;
    TSkeletonBone& negative = skeleton.RootBoneList.AddBone(-5, "negative");
    negative.AddBone(3, "three");
    ExpectAnswers(skeleton, -5, std::nullopt);
    ExpectAnswers(skeleton, 3, "three");
    ExpectAnswers(skeleton, 1, "");
    ExpectAnswers(skeleton, 4, std::nullopt);

    TSkeleton onlyNegative;
    onlyNegative.RootBoneList.AddBone(-1, "minus one");
    ExpectAnswers(onlyNegative, -1, std::nullopt);
    ExpectAnswers(onlyNegative, 0, std::nullopt);
}

TEST(BoneLookup, TheLaterBoneInPreOrderWinsASharedNodeId) {
    // top(4) -> deep(9) -> deeper(4); second(9); the pre-order is top, deep, deeper, second.
    TSkeleton skeleton;
    TSkeletonBone& top = skeleton.RootBoneList.AddBone(4, "top");
    top.AddBone(9, "deep").AddBone(4, "deeper");
    skeleton.RootBoneList.AddBone(9, "second");
    ExpectAnswers(skeleton, 4, "deeper");
    ExpectAnswers(skeleton, 9, "second");
    ExpectAnswers(skeleton, 5, "");
    ExpectAnswers(skeleton, 10, std::nullopt);
}

// Random trees with small NodeIds (gaps, repeats and negatives among them), compared with the
// plain table over the whole range and a little beyond it on both sides.
TEST(BoneLookup, AnswersAsThePlainTableOnRandomSkeletons) {
    std::mt19937 random(507);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TSkeleton skeleton;
        std::vector<TSkeletonBoneList*> lists{&skeleton.RootBoneList};
        const int bones = std::uniform_int_distribution<int>(0, 40)(random);
        const int largest = std::uniform_int_distribution<int>(0, 60)(random);
        for (int b = 0; b < bones; ++b) {
            TSkeletonBoneList* parent = lists[std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(random)];
            const int nodeId = std::uniform_int_distribution<int>(-3, largest)(random);
            lists.push_back(&parent->AddBone(nodeId, "bone " + std::to_string(b)));
        }
        const std::vector<const TSkeletonBone*> table = PlainTable(skeleton.RootBoneList, {});
        for (int nodeId = -4; nodeId <= largest + 4; ++nodeId) {
            const TAnswer answer = Ask(skeleton, nodeId);
            const bool inTable = nodeId >= 0 && std::size_t(nodeId) < table.size();
            ASSERT_EQ(answer.IndexError, !inTable) << "NodeId " << nodeId;
            if (inTable) {
                ASSERT_EQ(answer.Bone, table[nodeId]) << "NodeId " << nodeId;
            }
        }
    }
}

}  // namespace
}  // namespace kzmv
