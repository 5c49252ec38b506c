/*
 * Serializes objects into a tagged binary archive, where each value the writer emits is a one-byte
 * kind tag followed by its raw bytes, and the reader checks the tag before it reads the value.
 * TPersistentObject builds copying, duplication and stream, file and string round trips on its
 * StoreTo/RestoreFrom pair, with an optional signature block written before the archive. A
 * name-to-factory registry lets readers create objects from class names. TPersistentObjectList
 * owns its items and archives them as a version integer, then a list of items each led by a class
 * marker, then an end tag.
 */
#include "core/persistent_classes.h"

#include <algorithm>
#include <map>

#include "core/exceptions.h"

namespace kzmv {

// ---- Writer and reader --------------------------------------------------------------------

void TBinaryWriter::WriteTag(TValueKind kind) {
    const auto tag = static_cast<std::byte>(kind);
    stream_.Write(std::span(&tag, 1));
}

void TBinaryWriter::WriteInteger(std::int32_t value) {
    WriteTag(TValueKind::vaInt32);
    // The four bytes follow the tag in the host's byte order, as std::as_bytes exposes them.
    stream_.Write(std::as_bytes(std::span(&value, 1)));
}

void TBinaryWriter::WriteBoolean(bool value) { WriteTag(value ? TValueKind::vaTrue : TValueKind::vaFalse); }

void TBinaryWriter::WriteString(const std::string& value) {
    WriteTag(TValueKind::vaString);
    // The byte count goes before the bytes, so the reader can size the string first; no terminator
    // is written.
    const auto length = static_cast<std::int32_t>(value.size());
    stream_.Write(std::as_bytes(std::span(&length, 1)));
    stream_.Write(std::as_bytes(std::span(value)));
}

void TBinaryWriter::WriteListBegin() { WriteTag(TValueKind::vaListBegin); }
void TBinaryWriter::WriteListEnd() { WriteTag(TValueKind::vaListEnd); }
// Raw bytes with no tag, so the reader must already know how many to take, as LoadFromStream does
// for the signature.
void TBinaryWriter::WriteBlock(std::span<const std::byte> bytes) { stream_.Write(bytes); }

TValueKind TBinaryReader::ReadTag() {
    std::byte tag{};
    stream_.ReadExact(std::span(&tag, 1));
    return static_cast<TValueKind>(tag);
}

// Reads the tag, then seeks back so that the next read sees it again. The list's RestoreFrom uses
// this to choose between a name, an index and the end.
TValueKind TBinaryReader::NextValue() {
    const std::int64_t here = stream_.Position();
    const TValueKind kind = ReadTag();
    stream_.Seek(here);
    return kind;
}

void TBinaryReader::Expect(TValueKind kind) {
    if (ReadTag() != kind) throw EReadError("Invalid archive value");
}

std::int32_t TBinaryReader::ReadInteger() {
    Expect(TValueKind::vaInt32);
    std::int32_t value = 0;
    stream_.ReadExact(std::as_writable_bytes(std::span(&value, 1)));
    return value;
}

// A boolean has no payload: the tag itself is the value.
bool TBinaryReader::ReadBoolean() {
    const TValueKind kind = ReadTag();
    if (kind != TValueKind::vaTrue && kind != TValueKind::vaFalse) throw EReadError("Invalid archive value");
    return kind == TValueKind::vaTrue;
}

std::string TBinaryReader::ReadString() {
    Expect(TValueKind::vaString);
    std::int32_t length = 0;
    stream_.ReadExact(std::as_writable_bytes(std::span(&length, 1)));
    if (length < 0) throw EReadError("Stream read error");
    // A negative length, or one larger than the bytes left, fails before the string is allocated.
    ExpectRoomFor(length, 1);
    std::string value(static_cast<std::size_t>(length), '\0');
    stream_.ReadExact(std::as_writable_bytes(std::span(value)));
    return value;
}

// With 100 bytes left and itemSize 8, a count up to 12 passes (100 / 8 = 12), and 13 throws.
void TBinaryReader::ExpectRoomFor(std::int64_t count, std::int64_t itemSize) const {
    // Divided rather than multiplied, so no count and size can overflow the comparison.
    if (count < 0 || itemSize <= 0 || count > BytesLeft() / itemSize) throw EReadError("Stream read error");
}

void TBinaryReader::ReadListBegin() { Expect(TValueKind::vaListBegin); }
void TBinaryReader::ReadListEnd() { Expect(TValueKind::vaListEnd); }
void TBinaryReader::ReadBlock(std::span<std::byte> bytes) { stream_.ReadExact(bytes); }

// For example, version 2 against a range of 0..0 throws "<class> : unknown archive version 2".
std::int32_t ReadArchiveVersion(TBinaryReader& reader, const TPersistentObject& object, int minimum, int maximum) {
    const std::int32_t version = reader.ReadInteger();
    if (version < minimum || version > maximum)
        throw EFilerException(std::string(object.ClassName()) + " : unknown archive version " +
                              std::to_string(version));
    return version;
}

// ---- Persistent objects -------------------------------------------------------------------

void TPersistentObject::StoreTo(TBinaryWriter&) const {}
// A derived class's RestoreFrom must read back exactly what its StoreTo wrote, in the same order.
void TPersistentObject::RestoreFrom(TBinaryReader&) {}

// Copies by archiving the source into a memory stream and restoring from it, so state that StoreTo
// leaves out is not copied.
void TPersistentObject::CopyFrom(const TPersistentObject& source) {
    if (&source == this) return;
    // Class names must match exactly, so a derived object is refused even where its base is the
    // target.
    if (std::string(source.ClassName()) != ClassName())
        throw EConvertError(std::string("Cannot assign a ") + source.ClassName() + " to a " + ClassName());
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    source.StoreTo(writer);
    // Rewinds the stream, so the reader starts at the first byte that was written.
    stream.Seek(0);
    TBinaryReader reader(stream);
    RestoreFrom(reader);
}

std::unique_ptr<TPersistentObject> TPersistentObject::Duplicate() const {
    auto copy = NewOfSameClass();
    copy->CopyFrom(*this);
    return copy;
}

void TPersistentObject::SaveToStream(TStream& stream) const {
    TBinaryWriter writer(stream);
    const std::string signature = ArchiveSignature();
    // An empty signature writes no header at all.
    if (!signature.empty()) writer.WriteBlock(std::as_bytes(std::span(signature)));
    StoreTo(writer);
}

void TPersistentObject::LoadFromStream(TStream& stream) {
    TBinaryReader reader(stream);
    const std::string signature = ArchiveSignature();
    if (!signature.empty()) {
        std::string found(signature.size(), '\0');
        // Read's returned count is compared, so a stream shorter than the signature also gives
        // EInvalidFileSignature.
        if (stream.Read(std::as_writable_bytes(std::span(found))) != found.size() || found != signature)
            throw EInvalidFileSignature("Invalid file signature");
    }
    RestoreFrom(reader);
}

void TPersistentObject::SaveToFile(const std::string& fileName) const {
    TFileStream stream(fileName, TFileMode::fmCreate);
    SaveToStream(stream);
}

void TPersistentObject::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

std::string TPersistentObject::SaveToString() const {
    TMemoryStream stream;
    SaveToStream(stream);
    return stream.AsString();
}

void TPersistentObject::LoadFromString(const std::string& text) {
    TMemoryStream stream(text);
    LoadFromStream(stream);
}

// ---- Class registry -----------------------------------------------------------------------

namespace {

// The function-local static is built on first use, so registrations made from other files' static
// initializers find it ready whatever the initialization order.
std::map<std::string, TPersistentFactory>& ClassRegistry() {
    static std::map<std::string, TPersistentFactory> registry;
    return registry;
}

}  // namespace

bool RegisterPersistentClass(const std::string& name, TPersistentFactory factory) {
    // A second registration under the same name replaces the first factory. The true result lets
    // the call initialize a static bool.
    ClassRegistry()[name] = std::move(factory);
    return true;
}

std::unique_ptr<TPersistentObject> CreatePersistentObject(const std::string& name) {
    const auto found = ClassRegistry().find(name);
    if (found == ClassRegistry().end()) throw EFilerException("Class " + name + " not found");
    return found->second();
}

// The bool exists only so that the registration runs at start-up, which lets archived lists be
// created by name.
static const bool listRegistered = RegisterPersistentClass<TPersistentObjectList>();

// ---- Object lists -------------------------------------------------------------------------

TPersistentObject* TPersistentObjectList::At(int index) const {
    // Throws EListError for any index outside 0..Count()-1.
    if (index < 0 || index >= Count()) throw EListError("Invalid list index");
    return Items(index);
}

int TPersistentObjectList::Append(std::unique_ptr<TPersistentObject> item) {
    Assert(item != nullptr);
    // A GrowStep below one would leave no room for the new item.
    if (Count() >= capacity_) capacity_ = Count() + std::max(GrowStep, 1);
    // capacity_ is bookkeeping only. With 4 items, capacity 4 and GrowStep 4, it becomes 8, while
    // the vector itself grows on push_back.
    items_.push_back(std::move(item));
    return Count() - 1;
}

// Linear search by pointer identity, giving -1 when the item is absent.
int TPersistentObjectList::IndexOf(const TPersistentObject* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == item) return i;
    return -1;
}

// Hands ownership back to the caller, or returns nullptr when the item is not in the list.
std::unique_ptr<TPersistentObject> TPersistentObjectList::Extract(const TPersistentObject* item) {
    const int index = IndexOf(item);
    if (index < 0) return nullptr;
    auto owned = std::move(items_[index]);
    items_.erase(items_.begin() + index);
    return owned;
}

int TPersistentObjectList::Remove(const TPersistentObject* item) {
    const int index = IndexOf(item);
    // The extracted pointer is dropped, so the item is destroyed. The index returned is where it
    // was, or -1.
    Extract(item);
    return index;
}

void TPersistentObjectList::EmptyList() { FreeAllItems(); }

void TPersistentObjectList::FreeAllItems() {
    // Each item leaves the list before it is destroyed, so a destructor that looks for
    // its item in the list finds nothing to do.
    while (!items_.empty()) {
        auto last = std::move(items_.back());
        items_.pop_back();
        last.reset();
    }
    // Releases the vector's storage and resets capacity_ to match.
    items_.shrink_to_fit();
    capacity_ = 0;
}

// Called for each item the reader creates, before that item restores itself; the base list does
// nothing here.
void TPersistentObjectList::ItemCreatedByReader(TPersistentObject&) {}

void TPersistentObjectList::StoreTo(TBinaryWriter& writer) const {
    // Archive version 0, the only one that RestoreFrom accepts.
    writer.WriteInteger(0);
    writer.WriteListBegin();
    std::vector<std::string> classes;
    // Each class name is written once, as a string at its first appearance, and later items of
    // that class write its index instead. For example, items A, B, A write "A", "B", then 0.
    for (const auto& item : items_) {
        const std::string name = item->ClassName();
        const auto known = std::find(classes.begin(), classes.end(), name);
        if (known == classes.end()) {
            classes.push_back(name);
            writer.WriteString(name);
        } else {
            writer.WriteInteger(static_cast<std::int32_t>(known - classes.begin()));
        }
        // The item's own data follows its class marker directly.
        item->StoreTo(writer);
    }
    writer.WriteListEnd();
}

void TPersistentObjectList::RestoreFrom(TBinaryReader& reader) {
    ReadArchiveVersion(reader, *this, 0, 0);
    // Items are freed only after the version checks out, so a bad version leaves the list as it
    // was.
    FreeAllItems();
    reader.ReadListBegin();
    std::vector<std::string> classes;
    for (;;) {
        const TValueKind kind = reader.NextValue();
        if (kind == TValueKind::vaListEnd) break;
        std::string name;
        if (kind == TValueKind::vaString) {
            name = reader.ReadString();
            classes.push_back(name);
        } else if (kind == TValueKind::vaInt32) {
            const std::int32_t index = reader.ReadInteger();
            // An index must name a class that has already been read; a forward reference is
            // damage.
            if (index < 0 || index >= static_cast<std::int32_t>(classes.size()))
                throw EFilerException("Broken ObjectList archive");
            name = classes[index];
        } else {
            // Our lists never hold absent items or foreign objects, so anything else is damage.
            throw EFilerException("Broken ObjectList archive");
        }
        // A name with no registered factory throws EFilerException here.
        auto item = CreatePersistentObject(name);
        ItemCreatedByReader(*item);
        item->RestoreFrom(reader);
        // If the item's RestoreFrom throws, the unique_ptr destroys the item, and the items
        // already appended stay in the list.
        Append(std::move(item));
    }
    // Consumes the end tag that NextValue only peeked at.
    reader.ReadListEnd();
}

}  // namespace kzmv
