// Lists on hostile sizes: an archive's count is believed only as far as the bytes left can
// hold it, and growth by GrowStep costs amortised work (the capacity a caller reads still
// follows the GrowStep rule). Allocations are metered, so a regression fails with an error or
// a total instead of taking the machine's memory or time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/exceptions.h"
#include "core/persistent_classes.h"
#include "core/streams.h"
#include "core/vector_lists.h"
#include "tests/support/allocation_meter.h"

namespace kzmv {
namespace {

using test_support::TAllocationMeter;

constexpr std::size_t OneMegabyte = std::size_t(1) << 20;

template <class L>
class BoundedTypedList : public testing::Test {};
using AllLists =
    testing::Types<TAffineVectorList, TVectorList, TQuaternionList, TTexPointList, TIntegerList, TSingleList>;
TYPED_TEST_SUITE(BoundedTypedList, AllLists);

// The archive of a list of the class whose header claims `count` items of the right size,
// followed by `itemBytes` bytes of items; `complete` adds the vector lists' own version.
template <class L>
std::string ListArchiveClaiming(std::int32_t count, std::size_t itemBytes, bool complete = false) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    writer.WriteInteger(0);
    writer.WriteInteger(count);
    writer.WriteInteger(static_cast<std::int32_t>(sizeof(typename L::Item)));
    const std::string items(itemBytes, '\x5a');
    writer.WriteBlock(std::as_bytes(std::span(items)));
    if (complete && std::is_base_of_v<TBaseVectorList, L>) writer.WriteInteger(0);
    return stream.AsString();
}

TYPED_TEST(BoundedTypedList, ACountBeyondTheBytesLeftIsAReadErrorBeforeAnyRoom) {
    const std::size_t item = sizeof(typename TypeParam::Item);
    struct Case {
        const char* name;
        std::int32_t count;
        std::size_t itemBytes;
    };
    const Case cases[] = {
        {"largest count, no items", std::numeric_limits<std::int32_t>::max(), 0},
        {"largest count, two items", std::numeric_limits<std::int32_t>::max(), 2 * item},
        {"one item more than the bytes", 3, 2 * item},
        {"one byte short", 3, 3 * item - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(ListArchiveClaiming<TypeParam>(c.count, c.itemBytes));
        TBinaryReader reader(stream);
        TypeParam list;
        TAllocationMeter meter(OneMegabyte);
        try {
            list.RestoreFrom(reader);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(std::string("Stream read error"), e.Message());
        }
        EXPECT_LE(meter.Totals().Largest, 1024u) << "room made for items that are not there";
    }
}

TYPED_TEST(BoundedTypedList, ACountThatFitsIsReadWhole) {
    const std::size_t item = sizeof(typename TypeParam::Item);
    // Trailing bytes belong to whatever follows the list in a larger archive.
    TMemoryStream stream(ListArchiveClaiming<TypeParam>(3, 3 * item, true) + "trailer");
    TBinaryReader reader(stream);
    TypeParam list;
    list.RestoreFrom(reader);
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(3, list.Capacity());
    EXPECT_EQ(stream.Size() - 7, stream.Position());
    const std::string junk(item, '\x5a');
    EXPECT_EQ(0, std::memcmp(&list.ItemAt(2), junk.data(), item));
}

TYPED_TEST(BoundedTypedList, AppendingManyItemsCopiesAmortisedAndKeepsTheGrowStepCapacity) {
    constexpr int n = 100'000;
    const std::size_t item = sizeof(typename TypeParam::Item);
    TypeParam list;
    TAllocationMeter meter;
    for (int i = 0; i < n; ++i) {
        list.Append(typename TypeParam::Item{});
        ASSERT_EQ((i / 16 + 1) * 16, list.Capacity()) << "after item " << i;
    }
    // Growing 16 items at a time with a copy each time would allocate about n * n / 32 items.
    EXPECT_LE(meter.Totals().Bytes, 4 * n * item);
}

TEST(BoundedObjectList, AppendingManyItemsCopiesAmortisedAndKeepsTheGrowStepCapacity) {
    constexpr int n = 200'000;
    std::vector<std::unique_ptr<TPersistentObject>> items;
    items.reserve(n);
    for (int i = 0; i < n; ++i) items.push_back(std::make_unique<TIntegerList>());
    TPersistentObjectList list;
    TAllocationMeter meter;
    for (int i = 0; i < n; ++i) {
        list.Append(std::move(items[i]));
        ASSERT_EQ((i / 16 + 1) * 16, list.Capacity()) << "after item " << i;
    }
    EXPECT_LE(meter.Totals().Bytes, 4 * n * sizeof(void*));
}

TEST(BoundedObjectList, CapacityFollowsTheGrowStepAfterRemovalsAndFreeing) {
    TPersistentObjectList list;
    list.GrowStep = 5;
    for (int i = 0; i < 6; ++i) list.Append(std::make_unique<TIntegerList>());
    EXPECT_EQ(10, list.Capacity());
    list.Remove(list.Items(0));
    EXPECT_EQ(5, list.Count());
    EXPECT_EQ(10, list.Capacity());
    list.FreeAllItems();
    EXPECT_EQ(0, list.Capacity());
    list.Append(std::make_unique<TIntegerList>());
    EXPECT_EQ(5, list.Capacity());
}

}  // namespace
}  // namespace kzmv
