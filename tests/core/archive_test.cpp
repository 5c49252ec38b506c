// Persistent objects: archive round trips of every list class, version errors, object lists
// with class names and indices, copying, duplicates and signed saves.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "core/persistent_classes.h"
#include "core/streams.h"
#include "core/vector_lists.h"

namespace kzmv {
namespace {

// A small persistent class with a signature, for the signed save and load.
class TSignedNote : public TPersistentObject {
    // Stores version 0, then Text and Number. RestoreFrom accepts only version 0, so an archive
    // starting with 5 fails with the class name and that number. The signature is the eight bytes
    // that SaveToString writes in front of the archive.
    KZMV_PERSISTENT_CLASS(TSignedNote)
public:
    std::string Text;
    std::int32_t Number = 0;
    std::string ArchiveSignature() const override { return "KZNOTE01"; }
    void StoreTo(TBinaryWriter& writer) const override {
        writer.WriteInteger(0);
        writer.WriteString(Text);
        writer.WriteInteger(Number);
    }
    void RestoreFrom(TBinaryReader& reader) override {
        ReadArchiveVersion(reader, *this, 0, 0);
        Text = reader.ReadString();
        Number = reader.ReadInteger();
    }
};
// Registered during static initialisation, before any test runs; the flag is kept only so that the
// call happens.
[[maybe_unused]] const bool noteRegistered = RegisterPersistentClass<TSignedNote>();

// A normal return from the operation is a failure. An Exception must carry exactly the expected
// message. Any other exception type leaves the test uncaught.
template <class F>
void ExpectError(F&& operation, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "no error, expected \"" << message << "\"";
    } catch (const Exception& e) {
        EXPECT_EQ(message, e.Message());
    }
}

// Holds only what StoreTo writes, with no signature in front; the signed-save test compares it
// with SaveToString minus its first eight bytes.
std::string Archive(const TPersistentObject& object) {
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    object.StoreTo(writer);
    return stream.AsString();
}

// Also requires that the read consumed every byte, so a RestoreFrom that stops early fails even
// when the values it read are right.
void Restore(TPersistentObject& object, const std::string& archive) {
    TMemoryStream stream(archive);
    TBinaryReader reader(stream);
    object.RestoreFrom(reader);
    EXPECT_EQ(stream.Size(), stream.Position()) << "archive not read to its end";
}

// ---- Round trips of every list class --------------------------------------------------------

template <class L>
class ListArchive : public testing::Test {};
using AllLists =
    testing::Types<TAffineVectorList, TVectorList, TQuaternionList, TTexPointList, TIntegerList, TSingleList>;
TYPED_TEST_SUITE(ListArchive, AllLists);

// Distinct bytes in every item, so a swapped or shifted item shows.
template <class T>
T Distinct(int index) {
    std::array<std::uint8_t, sizeof(T)> bytes;
    // Byte b of item `index` is index*16+b+1, kept to its low eight bits; for example, item 1 of a
    // four-byte type gets 17, 18, 19, 20.
    for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<std::uint8_t>(index * 16 + b + 1);
    return std::bit_cast<T>(bytes);
}

TYPED_TEST(ListArchive, RoundTripsItemByItem) {
    using Item = typename TypeParam::Item;
    for (int count : {0, 1, 3, 17}) {
        SCOPED_TRACE(count);
        TypeParam source;
        for (int i = 0; i < count; ++i) source.Append(Distinct<Item>(i));
        TypeParam restored;
        // Five junk items are placed first, so the test shows that restoring replaces the items
        // rather than appending. Capacity equal to count shows the storage is sized exactly.
        for (int i = 0; i < 5; ++i) restored.Append(Distinct<Item>(9));  // junk to be replaced
        Restore(restored, Archive(source));
        ASSERT_EQ(count, restored.Count());
        EXPECT_EQ(count, restored.Capacity());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(0, std::memcmp(&source[i], &restored[i], sizeof(Item))) << "item " << i;
    }
}

// Expected layout: version 0, count, item size, then one raw block of count*sizeof(Item) bytes.
// Vector lists follow with one more integer, their own layer's version, which is 0 here.
TYPED_TEST(ListArchive, LaysDownVersionCountItemSizeAndOneBlock) {
    using Item = typename TypeParam::Item;
    const bool vectorList = std::is_base_of_v<TBaseVectorList, TypeParam>;
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        TypeParam source;
        for (int i = 0; i < count; ++i) source.Append(Distinct<Item>(i));
        TMemoryStream stream(Archive(source));
        TBinaryReader reader(stream);
        EXPECT_EQ(0, reader.ReadInteger());
        EXPECT_EQ(count, reader.ReadInteger());
        EXPECT_EQ(static_cast<int>(sizeof(Item)), reader.ReadInteger());
        std::vector<std::byte> block(count * sizeof(Item));  // no block at all for an empty list
        reader.ReadBlock(block);
        // An empty list has no bytes to compare, so the comparison runs only when count is
        // positive.
        if (count > 0) {
            EXPECT_EQ(0, std::memcmp(block.data(), source.Data(), block.size()));
        }
        if (vectorList) {
            EXPECT_EQ(0, reader.ReadInteger());
        }
        EXPECT_EQ(stream.Size(), stream.Position());
    }
}

TYPED_TEST(ListArchive, SavesAndLoadsThroughTextAndDuplicates) {
    using Item = typename TypeParam::Item;
    TypeParam source;
    // GrowStep is changed from its default before saving, so the text round trip and the duplicate
    // are made from a list that has a non-default grow step.
    source.GrowStep = 4;
    for (int i = 0; i < 3; ++i) source.Append(Distinct<Item>(i));
    TypeParam loaded;
    loaded.LoadFromString(source.SaveToString());
    ASSERT_EQ(3, loaded.Count());
    EXPECT_EQ(0, std::memcmp(source.Data(), loaded.Data(), 3 * sizeof(Item)));

    const std::unique_ptr<TypeParam> copy = DuplicateOf(source);
    ASSERT_EQ(3, copy->Count());
    EXPECT_EQ(0, std::memcmp(source.Data(), copy->Data(), 3 * sizeof(Item)));
    // Writing into the duplicate must leave the source's first item as it was.
    copy->StoreAt(0, Distinct<Item>(7));
    const Item first = Distinct<Item>(0);
    EXPECT_EQ(0, std::memcmp(&first, &source[0], sizeof(Item))) << "the duplicate shares storage";
}

// ---- Version errors -------------------------------------------------------------------------

std::string Integers(std::initializer_list<std::int32_t> values) {
    // Writes each value as an archive integer, so a test can hand-build just the start of an
    // archive.
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    for (std::int32_t v : values) writer.WriteInteger(v);
    return stream.AsString();
}

// Each archive stops right after the bad version. In the vector-list case the base fields are
// valid (0, count 0, size 12), and the fourth value is the vector layer's version. In the
// quaternion case, base version 3 is reported before the trailing 0 is reached.
TEST(ArchiveVersion, AnUnknownVersionNamesTheClassAndTheNumber) {
    struct Case {
        const char* name;
        std::unique_ptr<TPersistentObject> object;
        std::string archive, message;
    } cases[] = {
        {"list version 1", std::make_unique<TIntegerList>(), Integers({1, 0, 4}),
         "TIntegerList : unknown archive version 1"},
        {"list version -1", std::make_unique<TTexPointList>(), Integers({-1, 0, 8}),
         "TTexPointList : unknown archive version -1"},
        {"vector-list version 7", std::make_unique<TAffineVectorList>(), Integers({0, 0, 12, 7}),
         "TAffineVectorList : unknown archive version 7"},
        {"quaternion-list base version 3", std::make_unique<TQuaternionList>(), Integers({3, 0, 16, 0}),
         "TQuaternionList : unknown archive version 3"},
        {"object-list version 2", std::make_unique<TPersistentObjectList>(), Integers({2}),
         "TPersistentObjectList : unknown archive version 2"},
        {"own class version 5", std::make_unique<TSignedNote>(), Integers({5}),
         "TSignedNote : unknown archive version 5"},
    };
    // Only EFilerException is caught; any other exception escapes and fails the test.
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            Restore(*k.object, k.archive);
            ADD_FAILURE() << "no error";
        } catch (const EFilerException& e) {
            EXPECT_EQ(k.message, e.Message());
        }
    }
}

// ---- Object lists ---------------------------------------------------------------------------

// A list of two affine lists and an integer list between them: the second affine list's class
// is written as index 0.
void FillMixed(TPersistentObjectList& list) {
    auto first = std::make_unique<TAffineVectorList>();
    first->AppendXyz(1, 2, 3);
    auto integers = std::make_unique<TIntegerList>();
    integers->Append(42);
    integers->Append(-42);
    auto second = std::make_unique<TAffineVectorList>();
    second->AppendXyz(4, 5, 6);
    second->AppendXyz(7, 8, 9);
    list.Append(std::move(first));
    list.Append(std::move(integers));
    list.Append(std::move(second));
}

// The dynamic_cast gives null for an item of the wrong class, and the ASSERT stops there. BitEqual
// compares the exact bits of each vector.
void ExpectMixed(const TPersistentObjectList& list) {
    ASSERT_EQ(3, list.Count());
    const auto* first = dynamic_cast<const TAffineVectorList*>(list.Items(0));
    const auto* integers = dynamic_cast<const TIntegerList*>(list.Items(1));
    const auto* second = dynamic_cast<const TAffineVectorList*>(list.Items(2));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, integers);
    ASSERT_NE(nullptr, second);
    ASSERT_EQ(1, first->Count());
    EXPECT_TRUE(BitEqual({1, 2, 3}, first->ItemAt(0)));
    ASSERT_EQ(2, integers->Count());
    EXPECT_EQ(42, integers->ItemAt(0));
    EXPECT_EQ(-42, integers->ItemAt(1));
    ASSERT_EQ(2, second->Count());
    EXPECT_TRUE(BitEqual({4, 5, 6}, second->ItemAt(0)));
    EXPECT_TRUE(BitEqual({7, 8, 9}, second->ItemAt(1)));
}

TEST(ObjectListArchive, RoundTripsItemsOfTwoClasses) {
    TPersistentObjectList source;
    FillMixed(source);
    TPersistentObjectList restored;
    // The pre-existing item must be freed and replaced: the count of 3 afterwards shows it was not
    // kept.
    restored.Append(std::make_unique<TSingleList>());  // freed by the read
    Restore(restored, Archive(source));
    ExpectMixed(restored);
}

// Layout: version 0, then list begin. The first item of a class is written as its class name
// followed by its data. A later item of an already-named class is written as an integer index into
// the classes named so far. The second affine list gets 0 because TAffineVectorList was named
// first.
TEST(ObjectListArchive, NamesAClassOnceAndThenWritesItsIndex) {
    TPersistentObjectList source;
    FillMixed(source);
    TMemoryStream stream(Archive(source));
    TBinaryReader reader(stream);
    EXPECT_EQ(0, reader.ReadInteger());
    reader.ReadListBegin();
    TAffineVectorList scratchAffine;
    TIntegerList scratchIntegers;
    EXPECT_EQ("TAffineVectorList", reader.ReadString());
    scratchAffine.RestoreFrom(reader);
    EXPECT_EQ("TIntegerList", reader.ReadString());
    scratchIntegers.RestoreFrom(reader);
    ASSERT_EQ(TValueKind::vaInt32, reader.NextValue());
    EXPECT_EQ(0, reader.ReadInteger());
    scratchAffine.RestoreFrom(reader);
    EXPECT_EQ(2, scratchAffine.Count());
    reader.ReadListEnd();
    EXPECT_EQ(stream.Size(), stream.Position());
}

// The pieces of a hand-made object-list archive.
struct ArchiveBuilder {
    TMemoryStream stream;
    TBinaryWriter writer{stream};
    // Writes the object-list header (version 0 and list begin); End closes the list and returns
    // the bytes. An index refers to the order in which classes were first Named.
    ArchiveBuilder() {
        writer.WriteInteger(0);
        writer.WriteListBegin();
    }
    ArchiveBuilder& Named(const std::string& name, const TPersistentObject& item) {
        writer.WriteString(name);
        item.StoreTo(writer);
        return *this;
    }
    ArchiveBuilder& Indexed(std::int32_t index, const TPersistentObject& item) {
        writer.WriteInteger(index);
        item.StoreTo(writer);
        return *this;
    }
    std::string End() {
        writer.WriteListEnd();
        return stream.AsString();
    }
};

TEST(ObjectListArchive, ReaderAcceptsAClassIndex) {
    TSingleList singles;
    singles.Append(2.5f);
    TIntegerList integers;
    integers.Append(9);
    const std::string archive = ArchiveBuilder()
                                    .Named("TSingleList", singles)
                                    .Named("TIntegerList", integers)
                                    .Indexed(1, integers)
                                    .Indexed(0, singles)
                                    .End();
    TPersistentObjectList list;
    Restore(list, archive);
    // Here TSingleList is index 0 and TIntegerList is index 1, so the four items come back as
    // singles, integers, integers, singles.
    ASSERT_EQ(4, list.Count());
    EXPECT_STREQ("TSingleList", list.Items(0)->ClassName());
    EXPECT_STREQ("TIntegerList", list.Items(1)->ClassName());
    EXPECT_STREQ("TIntegerList", list.Items(2)->ClassName());
    EXPECT_STREQ("TSingleList", list.Items(3)->ClassName());
    EXPECT_EQ(2.5f, static_cast<TSingleList*>(list.Items(3))->ItemAt(0));
}

TEST(ObjectListArchive, ABrokenArchiveIsRejected) {
    TIntegerList item;
    // Writes a Boolean and an integer where the first item's class name is expected; a Boolean is
    // neither a name nor an index.
    auto absentItem = [] {
        ArchiveBuilder b;
        b.writer.WriteBoolean(false);
        b.writer.WriteInteger(0);
        return b.End();
    };
    struct Case {
        const char* name;
        std::string archive;
    } cases[] = {
        {"a value of another kind", absentItem()},
        {"an index before any class", ArchiveBuilder().Indexed(0, item).End()},
        {"an index past the known classes", ArchiveBuilder().Named("TIntegerList", item).Indexed(1, item).End()},
        {"a negative index", ArchiveBuilder().Named("TIntegerList", item).Indexed(-1, item).End()},
    };
    // All four malformed archives give the same message, whichever way the item header is wrong.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TPersistentObjectList list;
        try {
            Restore(list, k.archive);
            ADD_FAILURE() << "no error";
        } catch (const EFilerException& e) {
            EXPECT_EQ("Broken ObjectList archive", e.Message());
        }
    }
}

TEST(ObjectListArchive, AnUnregisteredClassIsReported) {
    TIntegerList item;
    TPersistentObjectList list;
    // The unknown class name is reported with the name itself.
    ExpectError([&] { Restore(list, ArchiveBuilder().Named("TNoSuchList", item).End()); },
                "Class TNoSuchList not found");
}

TEST(ObjectListArchive, AnEmptyListRoundTrips) {
    TPersistentObjectList source, restored;
    // The item present before restoring an empty archive must be gone afterwards.
    restored.Append(std::make_unique<TIntegerList>());
    Restore(restored, Archive(source));
    EXPECT_EQ(0, restored.Count());
}

// ---- Ownership of object lists --------------------------------------------------------------

class TCountedItem : public TPersistentObject {
    KZMV_PERSISTENT_CLASS(TCountedItem)
public:
    // Shared by all instances, the vector records each item's Tag as it is destroyed, showing
    // which items were freed and in what order; each test clears it first.
    static inline std::vector<int> destroyed;
    int Tag = 0;
    ~TCountedItem() override { destroyed.push_back(Tag); }
};

std::unique_ptr<TCountedItem> Counted(int tag) {
    auto item = std::make_unique<TCountedItem>();
    item->Tag = tag;
    return item;
}

TEST(ObjectList, RemoveAndFreeAllItemsDestroyEachItemOnce) {
    TCountedItem::destroyed.clear();
    {
        TPersistentObjectList list;
        // Append returns the new item's index, 0 to 3 here.
        for (int tag = 1; tag <= 4; ++tag) EXPECT_EQ(tag - 1, list.Append(Counted(tag)));
        TCountedItem stranger;
        stranger.Tag = 99;
        // Removing an object that is not in the list returns -1 and destroys nothing. Removing a
        // member returns its index and destroys it at once.
        EXPECT_EQ(-1, list.Remove(&stranger));
        EXPECT_EQ(1, list.Remove(list.Items(1)));
        EXPECT_EQ((std::vector<int>{2}), TCountedItem::destroyed);
        EXPECT_EQ(3, list.Count());
        list.FreeAllItems();
        // After tag 2 was removed, the list holds 1, 3, 4. FreeAllItems destroys them from last to
        // first and releases the storage.
        EXPECT_EQ((std::vector<int>{2, 4, 3, 1}), TCountedItem::destroyed);  // last to first
        EXPECT_EQ(0, list.Count());
        EXPECT_EQ(0, list.Capacity());
        // Locals are destroyed in reverse order: the stranger (99) goes first, then the list,
        // whose destructor frees item 5.
        list.Append(Counted(5));
    }
    // The stranger and the list's last item, once each.
    EXPECT_EQ((std::vector<int>{2, 4, 3, 1, 99, 5}), TCountedItem::destroyed);
}

TEST(ObjectList, GrowsByGrowStep) {
    TPersistentObjectList list;
    for (int i = 0; i < 16; ++i) list.Append(std::make_unique<TIntegerList>());
    // Capacity grows in steps of 16: sixteen items fill 16, and the seventeenth raises it to 32.
    EXPECT_EQ(16, list.Capacity());
    list.Append(std::make_unique<TIntegerList>());
    EXPECT_EQ(32, list.Capacity());
}

// ---- Copying --------------------------------------------------------------------------------

TEST(PersistentCopy, CopyFromAnotherClassIsAConversionError) {
    struct Case {
        const char* name;
        std::unique_ptr<TPersistentObject> target, source;
    } cases[] = {
        {"integers from singles", std::make_unique<TIntegerList>(), std::make_unique<TSingleList>()},
        {"object list from affine list", std::make_unique<TPersistentObjectList>(),
         std::make_unique<TAffineVectorList>()},
        {"note from object list", std::make_unique<TSignedNote>(), std::make_unique<TPersistentObjectList>()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // CopyFrom between different classes throws EConvertError, even when both are lists.
        EXPECT_THROW(k.target->CopyFrom(*k.source), EConvertError);
    }
}

TEST(PersistentCopy, DuplicateIsAnEqualIndependentObject) {
    TPersistentObjectList source;
    FillMixed(source);
    const std::unique_ptr<TPersistentObjectList> copy = DuplicateOf(source);
    ExpectMixed(*copy);
    // Every copied item is a distinct object, so changing the copy's first list leaves the source
    // as it was.
    for (int i = 0; i < 3; ++i) EXPECT_NE(source.Items(i), copy->Items(i));
    static_cast<TAffineVectorList*>(copy->Items(0))->StoreAt(0, {0, 0, 0});
    ExpectMixed(source);

    TSignedNote note;
    note.Text = "elbow";
    note.Number = -3;
    const auto noteCopy = DuplicateOf(note);
    EXPECT_EQ("elbow", noteCopy->Text);
    EXPECT_EQ(-3, noteCopy->Number);
}

TEST(PersistentCopy, CopyFromReplacesTheTargetsItems) {
    TPersistentObjectList source, target;
    FillMixed(source);
    target.Append(std::make_unique<TSingleList>());
    target.Append(std::make_unique<TSingleList>());
    // The target's two TSingleList items are discarded, and the target ends with the source's
    // three items.
    target.CopyFrom(source);
    ExpectMixed(target);
}

// ---- Signed saves ---------------------------------------------------------------------------

TEST(SignedSave, WritesTheSignatureFirstAndChecksItOnLoad) {
    TSignedNote note;
    note.Text = "shoulder";
    note.Number = 127;
    const std::string saved = note.SaveToString();
    // SaveToString writes the eight-byte signature followed by exactly the bytes of the plain
    // archive.
    ASSERT_EQ("KZNOTE01", saved.substr(0, 8));
    EXPECT_EQ(Archive(note), saved.substr(8));

    TSignedNote loaded;
    loaded.LoadFromString(saved);
    EXPECT_EQ("shoulder", loaded.Text);
    EXPECT_EQ(127, loaded.Number);

    // A changed letter, a missing signature, or input shorter than eight bytes all throw
    // EInvalidFileSignature before any field is read.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"one letter changed", "KZNOTE02" + saved.substr(8)},
        {"unsigned archive", saved.substr(8)},
        {"too short", "KZNO"},
        {"empty", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TSignedNote target;
        try {
            target.LoadFromString(k.text);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidFileSignature& e) {
            EXPECT_STREQ("Invalid file signature", e.what());
        }
    }
}

TEST(SignedSave, RoundTripsThroughAFile) {
    // The file lives in the test's temporary directory and is removed at the end; the EXPECT
    // checks do not stop the test early, so the removal still runs when they fail.
    const std::string fileName = testing::TempDir() + "kzmv_signed_note.bin";
    TSignedNote note;
    note.Text = "knee";
    note.Number = 3;
    note.SaveToFile(fileName);
    TSignedNote loaded;
    loaded.LoadFromFile(fileName);
    EXPECT_EQ("knee", loaded.Text);
    EXPECT_EQ(3, loaded.Number);
    std::remove(fileName.c_str());
}

}  // namespace
}  // namespace kzmv
