#pragma once
// Poses of the skeleton: one position and one rotation per bone, indexed by the bone's NodeId.
#include <memory>
#include <string>
#include <vector>

#include "core/persistent_classes.h"
#include "core/vector_lists.h"

namespace kzmv {

class TSkeleton;
class TSkeletonFrameList;

enum class TFrameRotationKind : std::uint8_t { frkEuler = 0, frkQuaternion = 1 };

class TSkeletonFrame : public TPersistentObject {
    KZMV_PERSISTENT_CLASS(TSkeletonFrame)
public:
    TSkeletonFrame() = default;

    // The list that holds this frame; none for an active frame.
    TSkeletonFrameList* ParentList = nullptr;
    std::string Name;
    TAffineVectorList PositionList;
    TAffineVectorList RotationList;  // radians, x then y then z
    TQuaternionList OrientationList;
    TFrameRotationKind RotationKind = TFrameRotationKind::frkEuler;

    // One local matrix per entry, computed once and cached until InvalidateLocalMatrices.
    // Editing the lists does not drop the cache: whoever edits calls InvalidateLocalMatrices.
    const std::vector<TMat44>& LocalMatrices();
    // The next LocalMatrices takes every entry from the lists again. The matrices stay in
    // place: an entry whose position and rotation are bit for bit those it was made from is
    // kept, since making it again would give the very same matrix, so a joint command that
    // changed one rotation computes one matrix.
    void InvalidateLocalMatrices() { localMatricesCurrent_ = false; }
    bool HasLocalMatrices() const { return localMatricesCurrent_; }

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    // What an entry's local matrix was made from.
    struct TEntrySource {
        TXyz position;
        TXyz rotation;
        TQuatXyzw orientation;
    };
    TEntrySource SourceOf(int entry, bool euler) const;
    // Whether the entry's cached matrix was made from the entry as the lists hold it now.
    bool MadeFromItsEntry(int entry, bool euler) const;

    std::vector<TMat44> localMatrices_;
    std::vector<TEntrySource> localSources_;
    TFrameRotationKind localKind_ = TFrameRotationKind::frkEuler;
    bool localMatricesCurrent_ = false;
};

// The local matrix of one Euler entry: rotation about x, then y, then z, then the position.
TMat44 EulerEntryMatrix(const TXyz& position, const TXyz& rotation);

class TSkeletonFrameList : public TPersistentObjectList {
    KZMV_PERSISTENT_CLASS(TSkeletonFrameList)
public:
    TSkeletonFrameList() = default;
    explicit TSkeletonFrameList(TSkeleton* owner) : OwningSkeleton(owner) {}

    TSkeleton* OwningSkeleton = nullptr;

    // Unchecked: index must lie in 0 .. Count() - 1.
    TSkeletonFrame* FrameAt(int index) const { return static_cast<TSkeletonFrame*>(Items(index)); }
    // Appends a new, empty frame owned by this list.
    TSkeletonFrame& AddFrame();
    // Clears each frame's ParentList, then frees the frames.
    void EmptyList() override;

protected:
    // Frames read from an archive get this list as their ParentList.
    void ItemCreatedByReader(TPersistentObject& item) override;
};

}  // namespace kzmv
