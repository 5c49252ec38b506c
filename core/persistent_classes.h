#pragma once
// Persistent objects: versioned archives, copying through an archive, and owning object
// lists whose archives name the class of every item.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/streams.h"

namespace kzmv {

class TPersistentObject;

// The archive encoding: every value but a raw block starts with a one-byte tag.
enum class TValueKind : std::uint8_t {
    vaNull = 0,
    vaInt32 = 1,
    vaFalse = 2,
    vaTrue = 3,
    vaString = 4,
    vaListBegin = 5,
    vaListEnd = 6,
};

class TBinaryWriter {
public:
    explicit TBinaryWriter(TStream& stream) : stream_(stream) {}
    void WriteInteger(std::int32_t value);
    void WriteBoolean(bool value);
    void WriteString(const std::string& value);
    void WriteListBegin();
    void WriteListEnd();
    void WriteBlock(std::span<const std::byte> bytes);

private:
    void WriteTag(TValueKind kind);
    TStream& stream_;
};

class TBinaryReader {
public:
    explicit TBinaryReader(TStream& stream) : stream_(stream) {}
    // The kind of the next value, without reading it.
    TValueKind NextValue();
    std::int32_t ReadInteger();
    bool ReadBoolean();
    std::string ReadString();
    void ReadListBegin();
    void ReadListEnd();
    void ReadBlock(std::span<std::byte> bytes);
    // The bytes between the position and the end of the stream. A count read from an archive
    // is checked against these before room is made for what it counts, so a damaged count
    // fails as a short stream does ("Stream read error") without taking memory first.
    std::int64_t BytesLeft() const { return stream_.Size() - stream_.Position(); }
    // Raises EReadError("Stream read error") unless `count` items of `itemSize` bytes can
    // still follow.
    void ExpectRoomFor(std::int64_t count, std::int64_t itemSize) const;

private:
    TValueKind ReadTag();
    void Expect(TValueKind kind);
    TStream& stream_;
};

// Reads a version integer; raises EFilerException("<class> : unknown archive version <n>")
// unless minimum <= n <= maximum.
std::int32_t ReadArchiveVersion(TBinaryReader& reader, const TPersistentObject& object, int minimum, int maximum);

class TPersistentObject {
public:
    virtual ~TPersistentObject() = default;
    TPersistentObject() = default;
    TPersistentObject(const TPersistentObject&) = delete;
    TPersistentObject& operator=(const TPersistentObject&) = delete;

    virtual const char* ClassName() const = 0;
    // A plainly constructed object of the same class.
    virtual std::unique_ptr<TPersistentObject> NewOfSameClass() const = 0;
    virtual std::string ArchiveSignature() const { return {}; }

    virtual void StoreTo(TBinaryWriter& writer) const;
    virtual void RestoreFrom(TBinaryReader& reader);

    // Makes this object equal to a source of the same class, through its archive unless the
    // class copies more directly. A source of another class raises EConvertError.
    virtual void CopyFrom(const TPersistentObject& source);
    std::unique_ptr<TPersistentObject> Duplicate() const;

    void SaveToStream(TStream& stream) const;
    void LoadFromStream(TStream& stream);
    void SaveToFile(const std::string& fileName) const;
    void LoadFromFile(const std::string& fileName);
    std::string SaveToString() const;
    void LoadFromString(const std::string& text);
};

// Typed duplicate: the copy has the static type of the original.
template <class T>
std::unique_ptr<T> DuplicateOf(const T& object) {
    return std::unique_ptr<T>(static_cast<T*>(object.Duplicate().release()));
}

// Defines ClassName and NewOfSameClass; the class needs a default constructor.
#define KZMV_PERSISTENT_CLASS(Name)                          \
public:                                                      \
    const char* ClassName() const override { return #Name; } \
    std::unique_ptr<TPersistentObject> NewOfSameClass() const override { return std::make_unique<Name>(); }

// Archives create items by class name: every persistent class that may stand in an object
// list is registered once, from the file that defines it.
using TPersistentFactory = std::function<std::unique_ptr<TPersistentObject>()>;
bool RegisterPersistentClass(const std::string& name, TPersistentFactory factory);
template <class T>
bool RegisterPersistentClass() {
    return RegisterPersistentClass(T().ClassName(), [] { return std::make_unique<T>(); });
}
// Raises EFilerException("Class <name> not found") for a name nobody registered.
std::unique_ptr<TPersistentObject> CreatePersistentObject(const std::string& name);

// A list that owns its items. Items are destroyed by the list, from the last to the first.
class TPersistentObjectList : public TPersistentObject {
    KZMV_PERSISTENT_CLASS(TPersistentObjectList)

public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Grows by GrowStep when an Append finds the list full, and drops to 0 when the list is
    // freed. The storage behind it grows at least twofold, so appends cost amortised time.
    int Capacity() const { return capacity_; }
    int GrowStep = 16;

    // Unchecked, like every indexed access of the lists.
    TPersistentObject* Items(int index) const { return items_[index].get(); }
    // Checked access: an index outside the list raises EListError("Invalid list index").
    TPersistentObject* At(int index) const;

    int Append(std::unique_ptr<TPersistentObject> item);
    // Index of the first item that is `item`, or -1.
    int IndexOf(const TPersistentObject* item) const;
    // Takes the item out of the list and hands it over; null when it is not there.
    std::unique_ptr<TPersistentObject> Extract(const TPersistentObject* item);
    // Destroys the item; returns its former index or -1.
    int Remove(const TPersistentObject* item);
    virtual void EmptyList();
    virtual void FreeAllItems();

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

protected:
    // Called for each item an archive creates, before the item reads its own archive.
    // Typed lists check the item's class here and link it to its owner.
    virtual void ItemCreatedByReader(TPersistentObject& item);

private:
    std::vector<std::unique_ptr<TPersistentObject>> items_;
    int capacity_ = 0;
};

}  // namespace kzmv
