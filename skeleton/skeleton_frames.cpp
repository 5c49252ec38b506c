#include "skeleton/skeleton_frames.h"

#include <cmath>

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

const std::vector<TMat44>& TSkeletonFrame::LocalMatrices() {
    if (localMatrices_) return *localMatrices_;
    const bool euler = RotationKind == TFrameRotationKind::frkEuler;
    const int count = euler ? RotationList.Count() : OrientationList.Count();
    // Every entry needs its position; a shorter position list is the caller's error.
    Assert(PositionList.Count() >= count);
    auto matrices = std::make_unique<std::vector<TMat44>>(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TXyz& position = PositionList.ItemAt(i);
        TMat44& m = (*matrices)[i];
        if (euler) {
            m = EulerEntryMatrix(position, RotationList.ItemAt(i));
        } else {
            m = RotationMatrixOf(OrientationList.ItemAt(i));
            m.m[3][0] = position.x;
            m.m[3][1] = position.y;
            m.m[3][2] = position.z;
            m.m[3][3] = 1;
        }
    }
    localMatrices_ = std::move(matrices);
    return *localMatrices_;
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
