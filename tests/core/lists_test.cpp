// Typed lists: growth and copy rules, exact search, and the whole-list vector operations.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "core/exceptions.h"
#include "core/vector_lists.h"

namespace kzmv {
namespace {

// Checks the typed lists against exact expectations: how they grow by GrowStep, zero filling on
// Resize and AppendZeros, the CopyFrom rules, bitwise search, and the whole-list vector operations
// (extents, sums, shifts, interpolation and quaternion blending). Affine builds lists from
// literals, and FillWithJunk fills result lists with a recognisable value beforehand, so an item
// an operation forgot to write shows up. Exactly representable results are compared bit for bit,
// and the rest within a tolerance. Precondition breaks are expected to surface as
// EAssertionFailed, caught by ExpectAssertionFailure. The growth tests run once for each of the
// six list classes.
constexpr float Pi = 3.14159265358979f;
// A value no operation here computes, so a leftover item can never pass for a right result by
// chance.
constexpr float Junk = -12345.5f;
constexpr TXyz JunkXyz{Junk, Junk, Junk};

// Each component gets its own tolerance. This is used where results pass through sqrt or
// trigonometry and can't be exact.
void ExpectXyzNear(const TXyz& expected, const TXyz& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Used where the expected vector is exactly representable, so any rounding at all fails. The
// message prints both vectors because BitEqual only yields a truth value.
void ExpectBitEqual(const TXyz& expected, const TXyz& actual) {
    EXPECT_TRUE(BitEqual(expected, actual)) << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                            << ") got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

// Items are appended in the given order. The list is returned by unique_ptr, so callers either
// bind a reference to it (the `_`-suffixed names) or dereference a temporary, which lives until
// the end of the full expression.
std::unique_ptr<TAffineVectorList> Affine(std::initializer_list<TXyz> items) {
    auto list = std::make_unique<TAffineVectorList>();
    for (const TXyz& v : items) list->Append(v);
    return list;
}

// A list filled with `count` junk items, so operations that forget to write an item show it.
void FillWithJunk(TAffineVectorList& list, int count) {
    // Callers ask for more junk items than the result will hold (5 or 9 against 1 or 2), so they
    // also check that the surplus is dropped.
    for (int i = 0; i < count; ++i) list.Append(JunkXyz);
}

// Only EAssertionFailed is caught. Any other exception escapes and fails the test as an error. A
// normal return records a non-fatal failure and lets the test go on.
template <class F>
void ExpectAssertionFailure(F&& operation) {
    try {
        operation();
        ADD_FAILURE() << "no assertion failure";
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ("Assertion failure", e.what());
    }
}

// ---- Growth rules, for every typed list class ----------------------------------------------

// An item whose every byte is `byte`: 0 gives the zero-filled item, others recognisable junk.
template <class T>
T Filled(unsigned char byte) {
    // fill overwrites every byte of the uninitialised array. std::bit_cast needs T to be trivially
    // copyable and exactly sizeof(T) bytes, so an item type that breaks this fails to compile.
    std::array<unsigned char, sizeof(T)> bytes;
    bytes.fill(byte);
    return std::bit_cast<T>(bytes);
}

template <class T>
bool SameBytes(const T& a, const T& b) {
    // Comparing bytes tells -0.0 from 0.0 and matches NaNs, which == would not.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class L>
class TypedListGrowth : public testing::Test {};
using AllLists =
    testing::Types<TAffineVectorList, TVectorList, TQuaternionList, TTexPointList, TIntegerList, TSingleList>;
TYPED_TEST_SUITE(TypedListGrowth, AllLists);

TYPED_TEST(TypedListGrowth, StartsEmptyWithGrowStepSixteen) {
    TypeParam list;
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(0, list.Capacity());
    EXPECT_EQ(16, list.GrowStep);
}

// Append returns the new item's index. The first append makes room for one whole GrowStep (16),
// and only the 17th append grows the list, to 32.
TYPED_TEST(TypedListGrowth, AppendGrowsByGrowStepWhenFull) {
    TypeParam list;
    typename TypeParam::Item item{};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i, list.Append(item));
        EXPECT_EQ(16, list.Capacity());
    }
    EXPECT_EQ(16, list.Append(item));
    EXPECT_EQ(17, list.Count());
    EXPECT_EQ(32, list.Capacity());
}

// Seven junk items fit in one GrowStep, so shrinking to 2 keeps capacity 16. Slots 2 to 6 still
// hold junk, which the grow back to 5 must overwrite.
TYPED_TEST(TypedListGrowth, ResizeZeroFillsAndRejectsNegativeSizes) {
    TypeParam list;
    using Item = typename TypeParam::Item;
    const Item junk = Filled<Item>(0x5a), zero = Filled<Item>(0);
    for (int i = 0; i < 7; ++i) list.Append(junk);
    list.Resize(2);
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(16, list.Capacity());
    // Grows back within the capacity: the old items past the count must be zeroed.
    list.Resize(5);
    EXPECT_EQ(5, list.Count());
    EXPECT_TRUE(SameBytes(junk, list[1]));
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(SameBytes(zero, list[i])) << "item " << i;
    // A negative size must assert and leave the count as it was.
    ExpectAssertionFailure([&] { list.Resize(-1); });
    EXPECT_EQ(5, list.Count());
}

// After Resize(1), slots 1 to 3 keep old junk inside capacity 16, so AppendZeros(3) must write
// them. AppendZeros(20) then takes the count from 4 to 24, past 16. Only a lower bound on capacity
// is checked here.
TYPED_TEST(TypedListGrowth, AppendZerosAddsZeroItems) {
    TypeParam list;
    using Item = typename TypeParam::Item;
    const Item junk = Filled<Item>(0x5a), zero = Filled<Item>(0);
    for (int i = 0; i < 4; ++i) list.Append(junk);
    list.Resize(1);
    list.AppendZeros(3);   // over old junk within the capacity
    list.AppendZeros(20);  // past the capacity
    EXPECT_EQ(24, list.Count());
    EXPECT_GE(list.Capacity(), 24);
    EXPECT_TRUE(SameBytes(junk, list[0]));
    for (int i = 1; i < 24; ++i) EXPECT_TRUE(SameBytes(zero, list[i])) << "item " << i;
}

// The copy gets capacity 3, the source's count, not the source's own capacity of 7. It also gets
// GrowStep 7, so appending a fourth item gives 3 + 7 = 10.
TYPED_TEST(TypedListGrowth, CopyFromTakesCountCapacityAndGrowStepOfTheSource) {
    TypeParam source, copy;
    using Item = typename TypeParam::Item;
    const Item a = Filled<Item>(0x11), b = Filled<Item>(0x22), c = Filled<Item>(0x33), junk = Filled<Item>(0x5a);
    source.GrowStep = 7;
    source.Append(a);
    source.Append(b);
    source.Append(c);
    for (int i = 0; i < 20; ++i) copy.Append(junk);

    copy.CopyFrom(source);
    EXPECT_EQ(3, copy.Count());
    EXPECT_EQ(3, copy.Capacity());
    EXPECT_EQ(7, copy.GrowStep);
    EXPECT_EQ(0, std::memcmp(source.Data(), copy.Data(), 3 * sizeof(a)));

    source.StoreAt(0, junk);  // the copy is independent
    EXPECT_TRUE(SameBytes(a, copy[0]));

    copy.Append(a);  // grows by the source's step
    EXPECT_EQ(10, copy.Capacity());

    TypeParam empty;
    // Copying an empty source frees the storage: capacity becomes 0, not 20.
    copy.CopyFrom(empty);
    EXPECT_EQ(0, copy.Count());
    EXPECT_EQ(0, copy.Capacity());
}

// The same rules must hold through the base-class reference. DuplicateOf must also carry the count
// and GrowStep over.
TYPED_TEST(TypedListGrowth, CopyFromThroughThePersistentInterfaceFollowsTheListRules) {
    TypeParam source, copy;
    source.GrowStep = 5;
    source.Append(typename TypeParam::Item{});
    source.Append(typename TypeParam::Item{});
    TPersistentObject& target = copy;
    target.CopyFrom(source);
    EXPECT_EQ(2, copy.Count());
    EXPECT_EQ(2, copy.Capacity());
    EXPECT_EQ(5, copy.GrowStep);

    const auto duplicate = DuplicateOf(source);
    EXPECT_EQ(2, duplicate->Count());
    EXPECT_EQ(5, duplicate->GrowStep);
}

TEST(TypedList, CopyFromAnAbsentSourceEmptiesAndFreesTheStorage) {
    TAffineVectorList list;
    FillWithJunk(list, 5);
    list.CopyFrom(nullptr);
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ(0, list.Capacity());
}

// Lists of different classes are refused even through the base interface, and even where both hold
// 4-byte items (32-bit integers and singles).
TEST(TypedList, CopyFromAListOfAnotherClassIsAConversionError) {
    TAffineVectorList affine;
    TVectorList vectors;
    vectors.Append({1, 2, 3, 4});
    EXPECT_THROW(affine.CopyFrom(vectors), EConvertError);
    TIntegerList integers;
    TSingleList singles;
    TPersistentObject& target = integers;
    EXPECT_THROW(target.CopyFrom(singles), EConvertError);
}

// Reserve sets the capacity exactly, both up (40) and down to the count (3). The next Append then
// grows from 3 by GrowStep 16, to 19.
TEST(TypedList, ReserveSetsTheCapacityAndKeepsTheItems) {
    TIntegerList list;
    for (int i = 0; i < 3; ++i) list.Append(10 + i);
    list.Reserve(40);
    EXPECT_EQ(40, list.Capacity());
    EXPECT_EQ(3, list.Count());
    list.Reserve(3);
    EXPECT_EQ(3, list.Capacity());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(10 + i, list[i]);
    list.Append(13);
    EXPECT_EQ(19, list.Capacity());
}

// Reserving below the count cuts the list to the first items: 5 items become 0 and 1.
TEST(TypedList, ReserveBelowTheCountShortensTheList) {
    TIntegerList list;
    for (int i = 0; i < 5; ++i) list.Append(i);
    list.Reserve(2);
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(2, list.Capacity());
    EXPECT_EQ(1, list[1]);
}

// Resizing an empty list allocates exactly 5 items, not a GrowStep multiple, and they read as 0.0.
TEST(TypedList, ResizeFromEmptyGivesZeroItemsAndThenKeepsTheFirst) {
    TSingleList list;
    list.Resize(5);
    EXPECT_EQ(5, list.Count());
    EXPECT_EQ(5, list.Capacity());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(0.0f, list[i]);
    list.StoreAt(0, 1.5f);
    list.StoreAt(1, 2.5f);
    list.Resize(2);
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(1.5f, list.ItemAt(0));
    EXPECT_EQ(2.5f, list.ItemAt(1));
}

// A GrowStep of 0 must still make room. The test checks only that the capacity is at least the
// count.
TEST(TypedList, AppendWithAGrowStepOfZeroStillGrows) {
    TIntegerList list;
    list.GrowStep = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, list.Append(i * 7));
    EXPECT_EQ(3, list.Count());
    EXPECT_GE(list.Capacity(), 3);
    EXPECT_EQ(14, list[2]);
}

// Checks that extreme values survive storage unchanged, such as the largest 32-bit integer.
TEST(TypedList, TexPointIntegerAndSingleItemsReadBackWhatWasStored) {
    TTexPointList points;
    points.Append({0.25f, 0.75f});
    points.StoreAt(0, {0.5f, -1});
    EXPECT_EQ(0.5f, points.ItemAt(0).s);
    EXPECT_EQ(-1, points.ItemAt(0).t);
    TIntegerList integers;
    integers.Append(-7);
    integers.Append(std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(-7, integers.ItemAt(0));
    EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), integers.ItemAt(1));
    TSingleList singles;
    singles.Append(3.25f);
    EXPECT_EQ(3.25f, singles.ItemAt(0));
}

// ---- TAffineVectorList appending and exact search ----------------------------------------

TEST(AffineVectorList, AppendXyzAndAppendAll) {
    TAffineVectorList list;
    EXPECT_EQ(0, list.AppendXyz(1, 2, 3));
    const auto more_ = Affine({{4, 5, 6}, {7, 8, 9}});
    const auto& more = *more_;
    // Appending null or an empty list adds nothing, so the count stays 3.
    list.AppendAll(&more);
    list.AppendAll(nullptr);
    TAffineVectorList empty;
    list.AppendAll(&empty);
    ASSERT_EQ(3, list.Count());
    ExpectBitEqual({1, 2, 3}, list[0]);
    ExpectBitEqual({7, 8, 9}, list[2]);
    // Appending the list to itself copies its three items once, even though the list grows during
    // the call. The result is six items, with items 3 to 5 repeating items 0 to 2.
    list.AppendAll(&list);
    ASSERT_EQ(6, list.Count());
    ExpectBitEqual({1, 2, 3}, list[3]);
    ExpectBitEqual({7, 8, 9}, list[5]);
}

// The search compares bits, not values. The NaN item is found at index 3, though == never matches
// a NaN, and -0.0 is not taken for 0.0. With equal items the first index wins, and an absent item
// gives -1.
TEST(AffineVectorList, IndexOfExactComparesBitForBit) {
    const float nan = std::nanf("");
    const auto list_ = Affine({{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {nan, 1, 1}});
    const auto& list = *list_;
    struct Case {
        const char* name;
        TXyz v;
        int expected;
    } cases[] = {
        {"first of two equal items", {1, 2, 3}, 0},
        {"zero", {0, 0, 0}, 1},
        {"minus zero differs from zero", {0, -0.0f, 0}, -1},
        {"the same NaN", {nan, 1, 1}, 3},
        {"absent", {1, 2, 3.0001f}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.expected, list.IndexOfExact(k.v));
    }
}

// FindOrAppend returns the index of an existing match, or the index of the new item. {-0,0,0} is
// not the stored zero, so it is appended at index 2, and the second call finds it there.
TEST(AffineVectorList, FindOrAppendAppendsOnlyWhatIsNotThere) {
    auto list_ = Affine({{0, 0, 0}, {1, 1, 1}});
    auto& list = *list_;
    EXPECT_EQ(1, list.FindOrAppend({1, 1, 1}));
    EXPECT_EQ(2, list.Count());
    EXPECT_EQ(2, list.FindOrAppend({-0.0f, 0, 0}));
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(2, list.FindOrAppend({-0.0f, 0, 0}));
    EXPECT_EQ(3, list.Count());
}

// ---- Whole-list operations -------------------------------------------------------------------

TEST(VectorLists, BoundsStartFromInfinityAndIgnoreW) {
    // An empty list gives +inf minimums and -inf maximums, so any first item would replace both.
    // The junk starting values show that both outputs are written.
    TXyz minimum = JunkXyz, maximum = JunkXyz;
    TAffineVectorList empty;
    empty.GetExtents(minimum, maximum);
    constexpr float inf = std::numeric_limits<float>::infinity();
    ExpectBitEqual({inf, inf, inf}, minimum);
    ExpectBitEqual({-inf, -inf, -inf}, maximum);

    const auto affine_ = Affine({{1, -2, 3}, {-4, 5, 0}, {0.5f, 0, 2}});

    const auto& affine = *affine_;
    affine.GetExtents(minimum, maximum);
    ExpectBitEqual({-4, -2, 0}, minimum);
    ExpectBitEqual({1, 5, 3}, maximum);

    // The w components (100 and -100) must not reach the extents.
    TVectorList vectors;
    vectors.Append({1, -2, 3, 100});
    vectors.Append({-4, 5, 0, -100});
    vectors.GetExtents(minimum, maximum);
    ExpectBitEqual({-4, -2, 0}, minimum);
    ExpectBitEqual({1, 5, 3}, maximum);
}

TEST(VectorLists, SumAddsAllItems) {
    // The sum of an empty list is zero. The second case traces per component: 1-4+0.5 = -2.5,
    // -2+5+0 = 3, and 3+0+2 = 5.
    EXPECT_TRUE(BitEqual({0, 0, 0}, TAffineVectorList().Sum()));
    ExpectBitEqual({-2.5f, 3, 5}, Affine({{1, -2, 3}, {-4, 5, 0}, {0.5f, 0, 2}})->Sum());
}

TEST(VectorLists, NormalizeAllGivesUnitItems) {
    // (3,0,4) has length 5, so it becomes (0.6,0,0.8). (1,1,1) has length sqrt(3).
    auto list_ = Affine({{3, 0, 4}, {0, -2, 0}, {1, 1, 1}});
    auto& list = *list_;
    list.NormalizeAll();
    const float third = 1 / std::sqrt(3.0f);
    ExpectXyzNear({0.6f, 0, 0.8f}, list[0], 1e-7f);
    ExpectXyzNear({0, -1, 0}, list[1], 1e-7f);
    ExpectXyzNear({third, third, third}, list[2], 1e-7f);
}

// Item i is paired with item i. The first pair, (0,0,0) to (3,4,0), is 5 apart and the second,
// (1,1,1) to (1,1,2), is 1 apart, so the maximum is 5.
TEST(VectorLists, MaxSpacingIsTheGreatestDistanceBetweenPairedItems) {
    const auto a_ = Affine({{0, 0, 0}, {1, 1, 1}});
    const auto& a = *a_;
    const auto b_ = Affine({{3, 4, 0}, {1, 1, 2}});
    const auto& b = *b_;
    EXPECT_FLOAT_EQ(5, a.MaxSpacing(b));
    EXPECT_FLOAT_EQ(0, a.MaxSpacing(a));
}

TEST(VectorLists, ShiftsByAVectorAndByPairedItems) {
    auto list_ = Affine({{1, 2, 3}, {-1, 0, 1}});
    auto& list = *list_;
    list.Translate({10, 20, 30});
    ExpectBitEqual({11, 22, 33}, list[0]);
    ExpectBitEqual({9, 20, 31}, list[1]);

    // The third delta has no partner in the two-item list and must be ignored. The negative shift
    // then undoes the positive one exactly.
    const auto deltas_ = Affine({{1, 1, 1}, {0.5f, -2, 4}, {99, 99, 99}});

    const auto& deltas = *deltas_;
    list.TranslateItems(deltas);
    ExpectBitEqual({12, 23, 34}, list[0]);
    ExpectBitEqual({9.5f, 18, 35}, list[1]);
    list.TranslateItemsNegative(deltas);
    ExpectBitEqual({11, 22, 33}, list[0]);
    ExpectBitEqual({9, 20, 31}, list[1]);
}

// A TVectorList shifted by affine deltas keeps its w components. AddScaled by 2 gives x = 1 + 2*10
// = 21.
TEST(VectorLists, ShiftsAcrossListClassesMoveXyzOnly) {
    TVectorList points;
    points.Append({1, 2, 3, 1});
    points.Append({4, 5, 6, 0});
    const auto deltas_ = Affine({{10, 20, 30}, {-1, -1, -1}});
    const auto& deltas = *deltas_;
    points.TranslateItems(deltas);
    EXPECT_EQ(11, points[0].x);
    EXPECT_EQ(33, points[0].z);
    EXPECT_EQ(1, points[0].w);
    EXPECT_EQ(5, points[1].z);
    EXPECT_EQ(0, points[1].w);
    points.TranslateItemsNegative(deltas);
    EXPECT_EQ(1, points[0].x);
    points.AddScaled(deltas, 2);
    EXPECT_EQ(21, points[0].x);
    EXPECT_EQ(1, points[0].w);
    // The difference is (11,22,33) = 11*(1,2,3), whose length is 11*sqrt(14).
    EXPECT_FLOAT_EQ(11 * std::sqrt(14.0f), points.MaxSpacing(deltas));  // (21,42,63) to (10,20,30)
}

TEST(VectorLists, LerpFromInterpolatesComponentwise) {
    const auto a_ = Affine({{0, 0, 0}, {2, 4, 6}});
    const auto& a = *a_;
    const auto b_ = Affine({{10, 10, 10}, {4, 4, 4}});
    const auto& b = *b_;
    TAffineVectorList result;
    FillWithJunk(result, 5);
    // The result is cut from 5 junk items to 2, with capacity 2. At 0.25, (0,0,0) to (10,10,10)
    // gives 2.5 each, and (2,4,6) to (4,4,4) gives (2.5,4,5.5).
    result.LerpFrom(a, b, 0.25f);
    ASSERT_EQ(2, result.Count());
    EXPECT_EQ(2, result.Capacity());
    ExpectBitEqual({2.5f, 2.5f, 2.5f}, result[0]);
    ExpectBitEqual({2.5f, 4, 5.5f}, result[1]);

    TVectorList va, vb, vr;
    va.Append({0, 0, 0, 1});
    vb.Append({4, -8, 2, 0});
    // For TVectorList, w is blended too: 1 to 0 at t = 0.75 gives 0.25. Likewise x goes from 0 to
    // 4, giving 3.
    vr.LerpFrom(va, vb, 0.75f);
    ASSERT_EQ(1, vr.Count());
    EXPECT_EQ(3, vr[0].x);
    EXPECT_EQ(-6, vr[0].y);
    EXPECT_EQ(1.5f, vr[0].z);
    EXPECT_EQ(0.25f, vr[0].w);
}

// With operands of mixed classes, the result must stay untouched and no error is raised.
TEST(VectorLists, LerpFromListsOfAnotherClassDoesNothing) {
    auto result_ = Affine({{7, 7, 7}});
    auto& result = *result_;
    const auto affine_ = Affine({{1, 1, 1}});
    const auto& affine = *affine_;
    TVectorList vectors;
    vectors.Append({1, 1, 1, 1});
    result.LerpFrom(affine, vectors, 0.5f);
    result.LerpFrom(vectors, affine, 0.5f);
    ASSERT_EQ(1, result.Count());
    ExpectBitEqual({7, 7, 7}, result[0]);
}

// Lerp operands of unequal lengths assert, and so does an empty quaternion operand. AddScaled
// asserts when the other list is shorter than this one, while a longer one is accepted (see
// AddScaledAddsAScaledOtherList).
TEST(VectorLists, PreconditionsOfLerpAndAddScaled) {
    const auto one_ = Affine({{1, 1, 1}});
    const auto& one = *one_;
    const auto two_ = Affine({{1, 1, 1}, {2, 2, 2}});
    const auto& two = *two_;
    TAffineVectorList result;
    ExpectAssertionFailure([&] { result.LerpFrom(one, two, 0.5f); });
    ExpectAssertionFailure([&] { result.EulerLerpFrom(one, two, 0.5f); });
    auto longer_ = Affine({{1, 1, 1}, {2, 2, 2}});
    auto& longer = *longer_;
    ExpectAssertionFailure([&] { longer.AddScaled(one, 1); });
    ExpectAssertionFailure([&] { longer.EulerAddScaled(one, 1); });
    TQuaternionList qa, qb, qr;
    qa.Append(IdentityQuaternion);
    ExpectAssertionFailure([&] { qr.LerpFrom(qa, qb, 0.5f); });
}

TEST(VectorLists, AddScaledAddsAScaledOtherList) {
    auto list_ = Affine({{1, 2, 3}, {0, 0, 0}});
    auto& list = *list_;
    const auto other_ = Affine({{1, -1, 0.5f}, {2, 2, 2}, {50, 50, 50}});
    const auto& other = *other_;
    // Traced per item: (1,2,3) + 2*(1,-1,0.5) = (3,0,4), and 0 + 2*(2,2,2) = (4,4,4). The third
    // item of the other list is unused.
    list.AddScaled(other, 2);
    ExpectBitEqual({3, 0, 4}, list[0]);
    ExpectBitEqual({4, 4, 4}, list[1]);
}

TEST(VectorLists, ScaleAllMultipliesEveryComponent) {
    auto list_ = Affine({{1, -2, 3}, {0.5f, 0, -4}});
    auto& list = *list_;
    list.ScaleAll(2);
    ExpectBitEqual({2, -4, 6}, list[0]);
    ExpectBitEqual({1, 0, -8}, list[1]);
    list.ScaleAll(1);
    ExpectBitEqual({2, -4, 6}, list[0]);
    TAffineVectorList empty;
    // Scaling an empty list must neither fail nor add items.
    empty.ScaleAll(3);
    EXPECT_EQ(0, empty.Count());
}

TEST(VectorLists, EulerAddScaledAddsComponentByComponent) {
    auto list_ = Affine({{0.1f, 0.2f, 0.3f}, {1, 1, 1}});
    auto& list = *list_;
    // Each component gets its own scaled addition, for example 0.3 + 0.5*3 = 1.8.
    list.EulerAddScaled(*Affine({{1, 2, 3}, {-1, 0, 2}}), 0.5f);
    ExpectBitEqual({0.1f + 0.5f, 0.2f + 1, 0.3f + 1.5f}, list[0]);
    ExpectBitEqual({0.5f, 1, 2}, list[1]);
}

TEST(VectorLists, EulerLerpFromCopiesAtTheEndsAndBlendsRotationsBetween) {
    // Angles out of the extraction range: a blend would fold them, a copy keeps them.
    const auto a_ = Affine({{4, 0, 0}, {0, 0, 0}});
    const auto& a = *a_;
    const auto b_ = Affine({{0, 0, -4}, {0, 0, Pi / 2}});
    const auto& b = *b_;
    struct Case {
        const char* name;
        const TAffineVectorList* from;
        const TAffineVectorList* to;
        float t;
        const TAffineVectorList* expectedCopy;
    } cases[] = {
        {"t = 0 copies a", &a, &b, 0, &a},
        {"t = 1 copies b", &a, &b, 1, &b},
        {"the same list copies it", &b, &b, 0.5f, &b},
    };
    // Each case starts from nine junk items, so the exact copy must also drop the surplus.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TAffineVectorList result;
        FillWithJunk(result, 9);
        result.EulerLerpFrom(*k.from, *k.to, k.t);
        ASSERT_EQ(2, result.Count());
        for (int i = 0; i < 2; ++i) ExpectBitEqual(k.expectedCopy->ItemAt(i), result[i]);
    }

    TAffineVectorList result;
    FillWithJunk(result, 9);
    const auto c_ = Affine({{0, 0, 0}, {0.3f, -0.2f, 0.1f}});
    const auto& c = *c_;
    const auto d_ = Affine({{0, 0, Pi / 2}, {0.3f, -0.2f, 0.1f}});
    const auto& d = *d_;
    // Item 0 turns about z from 0 to Pi/2, so halfway is Pi/4. Item 1 is the same in both lists
    // and must come back bit for bit.
    result.EulerLerpFrom(c, d, 0.5f);
    ASSERT_EQ(2, result.Count());
    ExpectXyzNear({0, 0, Pi / 4}, result[0], 1e-5f);
    ExpectBitEqual({0.3f, -0.2f, 0.1f}, result[1]);
}

// ---- TQuaternionList ---------------------------------------------------------------------

TEST(QuaternionList, LerpFromBlendsSpherically) {
    // {0,0,h,h} is 90 degrees about z, with w last. A spherical blend halfway gives 45 degrees,
    // whose quaternion has z = sin(Pi/8) and w = cos(Pi/8).
    const float h = std::sqrt(0.5f);
    TQuaternionList a, b, result;
    a.Append(IdentityQuaternion);
    b.Append({0, 0, h, h});
    result.Append({Junk, Junk, Junk, Junk});
    result.Append({Junk, Junk, Junk, Junk});
    result.LerpFrom(a, b, 0.5f);
    ASSERT_EQ(1, result.Count());
    EXPECT_NEAR(0, result[0].x, 1e-7f);
    EXPECT_NEAR(std::sin(Pi / 8), result[0].z, 1e-6f);
    EXPECT_NEAR(std::cos(Pi / 8), result[0].w, 1e-6f);
}

TEST(QuaternionList, AddScaledComposesAFractionOfTheOtherRotation) {
    // Adding half of 90 degrees to 90 degrees gives 135 degrees, a half-angle of 3*Pi/8.
    const float h = std::sqrt(0.5f);
    TQuaternionList list, other;
    list.Append({0, 0, h, h});  // 90 about z
    other.Append({0, 0, h, h});
    list.AddScaled(other, 0.5f);  // plus 45 about z
    EXPECT_NEAR(std::sin(3 * Pi / 8), list[0].z, 1e-6f);
    EXPECT_NEAR(std::cos(3 * Pi / 8), list[0].w, 1e-6f);

    TQuaternionList plain;
    plain.Append({1, 2, 3, 4});
    // With an affine list, x, y and z add plainly: 1 + 2*1 = 3 and 3 + 2*1 = 5, and w stays 4.
    plain.AddScaled(*Affine({{1, 1, 1}}), 2);  // another class: x, y, z only
    EXPECT_EQ(3, plain[0].x);
    EXPECT_EQ(5, plain[0].z);
    EXPECT_EQ(4, plain[0].w);
}

}  // namespace
}  // namespace kzmv
