#include "skeleton/skeleton_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/exceptions.h"

namespace kzmv {

TMat44 EulerEntryMatrix(const TXyz& position, const TXyz& rotation) {
    // A zero angle contributes an identity factor, so it is skipped.
    TMat44 m = rotation.x != 0 ? RotationAboutX(std::sin(rotation.x), std::cos(rotation.x)) : IdentityMatrix;
    if (rotation.y != 0) m = MultiplyMatrices(m, RotationAboutY(std::sin(rotation.y), std::cos(rotation.y)));
    if (rotation.z != 0) m = MultiplyMatrices(m, RotationAboutZ(std::sin(rotation.z), std::cos(rotation.z)));
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

// ---- TSkeletonFrame -----------------------------------------------------------------------

namespace {

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

bool TSkeletonFrame::MadeFromItsEntry(int entry, bool euler) const {
    // Read straight from the lists and compared field by field: no copy of the entry is made.
    const TEntrySource& source = localSources_[std::size_t(entry)];
    if (!SameBits(PositionList.ItemAt(entry), source.position)) return false;
    return euler ? SameBits(RotationList.ItemAt(entry), source.rotation)
                 : SameBits(OrientationList.ItemAt(entry), source.orientation);
}

TSkeletonFrame::TEntrySource TSkeletonFrame::SourceOf(int entry, bool euler) const {
    // Only the lists the kind reads take part.
    TEntrySource source{};
    source.position = PositionList.ItemAt(entry);
    if (euler)
        source.rotation = RotationList.ItemAt(entry);
    else
        source.orientation = OrientationList.ItemAt(entry);
    return source;
}

const std::vector<TMat44>& TSkeletonFrame::LocalMatrices() {
    if (localMatricesCurrent_) return localMatrices_;
    const bool euler = RotationKind == TFrameRotationKind::frkEuler;
    const int count = euler ? RotationList.Count() : OrientationList.Count();
    // Every entry needs its position; a shorter position list is the caller's error.
    Assert(PositionList.Count() >= count);
    // Entries of another kind, or beyond the old count, have nothing to compare with.
    const std::size_t kept = RotationKind == localKind_ ? std::min(localMatrices_.size(), std::size_t(count)) : 0;
    localMatrices_.resize(std::size_t(count));
    localSources_.resize(std::size_t(count));
    localKind_ = RotationKind;
    for (int i = 0; i < count; ++i) {
        if (std::size_t(i) < kept && MadeFromItsEntry(i, euler)) continue;
        const TEntrySource source = SourceOf(i, euler);
        localSources_[i] = source;
        TMat44& m = localMatrices_[i];
        if (euler) {
            m = EulerEntryMatrix(source.position, source.rotation);
        } else {
            m = RotationMatrixOf(source.orientation);
            m.m[3][0] = source.position.x;
            m.m[3][1] = source.position.y;
            m.m[3][2] = source.position.z;
            m.m[3][3] = 1;
        }
    }
    localMatricesCurrent_ = true;
    return localMatrices_;
}

void TSkeletonFrame::StoreTo(TBinaryWriter& writer) const {
    TPersistentObject::StoreTo(writer);
    writer.WriteInteger(1);
    writer.WriteString(Name);
    PositionList.StoreTo(writer);
    RotationList.StoreTo(writer);
    OrientationList.StoreTo(writer);
    writer.WriteInteger(static_cast<std::int32_t>(RotationKind));
}

void TSkeletonFrame::RestoreFrom(TBinaryReader& reader) {
    TPersistentObject::RestoreFrom(reader);
    const std::int32_t version = ReadArchiveVersion(reader, *this, 0, 1);
    Name = reader.ReadString();
    PositionList.RestoreFrom(reader);
    RotationList.RestoreFrom(reader);
    // Version 0 knew neither quaternions nor the rotation kind: both keep their values.
    if (version >= 1) {
        OrientationList.RestoreFrom(reader);
        const std::int32_t kind = reader.ReadInteger();
        Assert(kind == static_cast<std::int32_t>(TFrameRotationKind::frkEuler) ||
               kind == static_cast<std::int32_t>(TFrameRotationKind::frkQuaternion));
        RotationKind = static_cast<TFrameRotationKind>(kind);
    }
    InvalidateLocalMatrices();
}

// ---- TSkeletonFrameList -------------------------------------------------------------------

TSkeletonFrame& TSkeletonFrameList::AddFrame() {
    auto frame = std::make_unique<TSkeletonFrame>();
    frame->ParentList = this;
    TSkeletonFrame& added = *frame;
    Append(std::move(frame));
    return added;
}

void TSkeletonFrameList::EmptyList() {
    // The frames forget their list before they go, so none of them points back at it.
    for (int i = 0; i < Count(); ++i) FrameAt(i)->ParentList = nullptr;
    TPersistentObjectList::EmptyList();
}

void TSkeletonFrameList::ItemCreatedByReader(TPersistentObject& item) {
    auto* frame = dynamic_cast<TSkeletonFrame*>(&item);
    if (frame == nullptr) throw EInvalidCast("Invalid class typecast");
    frame->ParentList = this;
}

static const bool registered =
    RegisterPersistentClass<TSkeletonFrame>() && RegisterPersistentClass<TSkeletonFrameList>();

}  // namespace kzmv
