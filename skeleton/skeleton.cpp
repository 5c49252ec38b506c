/*
 * Keeps a skeleton's pose and what hangs on it: the bones, stored frames, an active frame and
 * colliders. The active frame is made on first use from stored frame 0, or replaced by a blend, a
 * copy or an edit. DeformMeshes then updates bone pose matrices, aligns colliders and has the
 * owning mesh skin itself. An archive keeps a collider's bone only as a NodeId; after reading, the
 * collider list turns it back into a bone through the skeleton's lookup table. That table is built
 * on demand and must be forgotten whenever bones are freed or replaced.
 */
#include "skeleton/skeleton.h"

#include <algorithm>
#include <atomic>

#include "core/exceptions.h"

namespace kzmv {

// ---- TSkeletonCollider --------------------------------------------------------------------

void TSkeletonCollider::AlignToBone() {
    // A collider without a bone takes its local matrix as the result.
    if (ColliderBone == nullptr) {
        ColliderResultMatrix = ColliderLocalMatrix;
        return;
    }
    TMat44 bone = ColliderBone->PoseMatrix;
    // The mesh's absolute matrix is applied only when the collider sits in a list that belongs to
    // a skeleton with an owning mesh; otherwise the bone's pose matrix is used alone.
    const TSkeleton* skeleton = Owner != nullptr ? Owner->Owner : nullptr;
    if (skeleton != nullptr && skeleton->OwnerMesh != nullptr)
        bone = MultiplyMatrices(bone, skeleton->OwnerMesh->AbsoluteMatrix());
    ColliderResultMatrix = MultiplyMatrices(ColliderLocalMatrix, bone);
}

// Writes version 0, then the bone's NodeId (-1 for none), then the local matrix as raw bytes. The
// result matrix is not stored, since AlignToBone derives it.
void TSkeletonCollider::StoreTo(TBinaryWriter& writer) const {
    TPersistentObject::StoreTo(writer);
    writer.WriteInteger(0);
    writer.WriteInteger(ColliderBone != nullptr ? ColliderBone->NodeId : -1);
    writer.WriteBlock(std::as_bytes(std::span(&ColliderLocalMatrix, 1)));
}

void TSkeletonCollider::RestoreFrom(TBinaryReader& reader) {
    TPersistentObject::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    // The bone itself is found again by the collider list, which knows the skeleton.
    BoneNodeIdRead = reader.ReadInteger();
    // Reads in place the block StoreTo wrote, so the size of TMat44 must match between writer and
    // reader.
    reader.ReadBlock(std::as_writable_bytes(std::span(&ColliderLocalMatrix, 1)));
}

// ---- TSkeletonColliderList ----------------------------------------------------------------

TSkeletonCollider& TSkeletonColliderList::AddCollider() {
    // The owner is set before appending so that AlignToBone can reach the skeleton. The reference
    // is taken before the move, which empties the unique_ptr, and the list then owns the collider.
    auto collider = std::make_unique<TSkeletonCollider>();
    collider->Owner = this;
    TSkeletonCollider& added = *collider;
    Append(std::move(collider));
    return added;
}

// Only colliders with FollowsBone set are realigned; the others keep whatever result matrix they
// had.
void TSkeletonColliderList::AlignCollidersWithBones() {
    for (int i = 0; i < Count(); ++i)
        if (ColliderAt(i)->FollowsBone) ColliderAt(i)->AlignToBone();
}

void TSkeletonColliderList::RestoreFrom(TBinaryReader& reader) {
    TPersistentObjectList::RestoreFrom(reader);
    // A list without a skeleton cannot resolve NodeIds, so its colliders keep their bone pointers
    // as they were.
    if (Owner == nullptr) return;
    for (int i = 0; i < Count(); ++i) {
        TSkeletonCollider* collider = ColliderAt(i);
        // LookupBone returns null for a NodeId with no bone and throws for one outside the table.
        // TSkeleton::RestoreFrom forgets the old table before reading bones, so this lookup is
        // built from the bones just read.
        if (collider->BoneNodeIdRead != -1) collider->ColliderBone = Owner->LookupBone(collider->BoneNodeIdRead);
    }
}

// Each item the reader creates gets this list as owner; an item of any other class raises
// EInvalidCast.
void TSkeletonColliderList::ItemCreatedByReader(TPersistentObject& item) {
    auto* collider = dynamic_cast<TSkeletonCollider*>(&item);
    if (collider == nullptr) throw EInvalidCast("Invalid class typecast");
    collider->Owner = this;
}

// ---- TSkeleton ----------------------------------------------------------------------------

TSkeleton::TSkeleton(TSkeletonOwner* owner) : OwnerMesh(owner) {}

TSkeleton::~TSkeleton() {
    // The lookup table goes before any bone; then the frames, the bones and the colliders.
    ForgetBoneLookup();
    activeFrame_.reset();
    StoredFrames.EmptyList();
    RootBoneList.FreeAllItems();
    ColliderList.EmptyList();
}

// The first call fixes the active frame. Later changes to stored frame 0 do not reach it until it
// is replaced or reset.
TSkeletonFrame& TSkeleton::ActiveFrame() {
    if (!activeFrame_) {
        // Without stored frames there is nothing to copy: an empty frame keeps callers safe,
        // and every bone then takes the identity local matrix.
        activeFrame_ =
            StoredFrames.Count() > 0 ? DuplicateOf(*StoredFrames.FrameAt(0)) : std::make_unique<TSkeletonFrame>();
    }
    return *activeFrame_;
}

// Picks the same frame ActiveFrame would, but without making one, which keeps the method const.
bool TSkeleton::ActiveFrameHoldsRotation(int index) const {
    const TSkeletonFrame* frame = activeFrame_               ? activeFrame_.get()
                                  : StoredFrames.Count() > 0 ? StoredFrames.FrameAt(0)
                                                             : nullptr;
    return frame != nullptr && index >= 0 && index < frame->RotationList.Count();
}

void TSkeleton::SetActiveRotation(int index, const TXyz& rotation) {
    Assert(ActiveFrameHoldsRotation(index));
    TSkeletonFrame& frame = ActiveFrame();
    frame.RotationList.StoreAt(index, rotation);
    // Dropping the cached local matrices makes the deform below use the new rotation instead of
    // the old cached one.
    frame.InvalidateLocalMatrices();
    DeformMeshes(true);
}

void TSkeleton::ActivateStoredFrame(const TSkeletonFrame& frame) {
    // The copy is made before the old frame goes: the frame given may be the active one.
    activeFrame_ = DuplicateOf(frame);
}

const TSkeletonFrame& TSkeleton::StoredFrameAt(int index) const {
    // Both ends are checked, so -1 and Count() both throw instead of reading outside the list.
    if (index < 0 || index >= StoredFrames.Count()) ThrowListIndexError(index);
    return *StoredFrames.FrameAt(index);
}

namespace {

// Adds the items of `addend` to the items of the same index; items without a partner stay.
void AddItems(TAffineVectorList& target, const TAffineVectorList& addend) {
    // Example: a target with 3 items and an addend with 2 sums the first two and leaves the third.
    // An addend longer than the target has its extra items ignored.
    const int count = std::min(target.Count(), addend.Count());
    for (int i = 0; i < count; ++i) target[i] = target[i] + addend[i];
}

}  // namespace

void TSkeleton::BlendFramesIntoActive(int index1, int index2, float t) {
    // Both indices are checked before anything is built.
    const TSkeletonFrame& a = StoredFrameAt(index1);
    const TSkeletonFrame& b = StoredFrameAt(index2);
    // Built aside, so a failed blend leaves the active frame as it was.
    auto blended = std::make_unique<TSkeletonFrame>();
    // The result takes frame a's rotation kind. Positions are always blended, but only the
    // rotation list of that kind is filled.
    blended->RotationKind = a.RotationKind;
    blended->PositionList.LerpFrom(a.PositionList, b.PositionList, t);
    if (a.RotationKind == TFrameRotationKind::frkEuler)
        blended->RotationList.EulerLerpFrom(a.RotationList, b.RotationList, t);
    else
        blended->OrientationList.LerpFrom(a.OrientationList, b.OrientationList, t);
    activeFrame_ = std::move(blended);
}

void TSkeleton::BlendEntriesIntoActive(const std::vector<TFrameBlendEntry>& entries) {
    Assert(!entries.empty());
    const TFrameBlendEntry& first = entries.front();
    // A single entry takes the two-frame blend, which applies no Weight.
    if (entries.size() == 1) {
        BlendFramesIntoActive(first.FrameIndex1, first.FrameIndex2, first.LerpFactor);
        return;
    }
    auto blended = std::make_unique<TSkeletonFrame>();
    blended->RotationKind = StoredFrameAt(first.FrameIndex1).RotationKind;

    TAffineVectorList& positions = blended->PositionList;
    positions.LerpFrom(StoredFrameAt(first.FrameIndex1).PositionList, StoredFrameAt(first.FrameIndex2).PositionList,
                       first.LerpFactor);
    // Only the first entry is scaled, and only its positions: Weight 0.5 halves them. Each later
    // entry is added at full size.
    positions.ScaleAll(first.Weight);
    for (std::size_t e = 1; e < entries.size(); ++e) {
        const TFrameBlendEntry& entry = entries[e];
        // An external list stands in for that entry's frame pair.
        if (entry.ExternalPositions != nullptr) {
            AddItems(positions, *entry.ExternalPositions);
        } else {
            TAffineVectorList pair;
            pair.LerpFrom(StoredFrameAt(entry.FrameIndex1).PositionList, StoredFrameAt(entry.FrameIndex2).PositionList,
                          entry.LerpFactor);
            AddItems(positions, pair);
        }
    }

    // As in the two-frame blend, the first entry's first frame decides whether Euler rotations or
    // quaternions are blended.
    if (blended->RotationKind == TFrameRotationKind::frkEuler) {
        TAffineVectorList& rotations = blended->RotationList;
        rotations.EulerLerpFrom(StoredFrameAt(first.FrameIndex1).RotationList,
                                StoredFrameAt(first.FrameIndex2).RotationList, first.LerpFactor);
        for (std::size_t e = 1; e < entries.size(); ++e) {
            const TFrameBlendEntry& entry = entries[e];
            if (entry.ExternalRotations != nullptr) {
                AddItems(rotations, *entry.ExternalRotations);
            } else {
                TAffineVectorList pair;
                pair.EulerLerpFrom(StoredFrameAt(entry.FrameIndex1).RotationList,
                                   StoredFrameAt(entry.FrameIndex2).RotationList, entry.LerpFactor);
                AddItems(rotations, pair);
            }
        }
    } else {
        TQuaternionList& orientations = blended->OrientationList;
        orientations.LerpFrom(StoredFrameAt(first.FrameIndex1).OrientationList,
                              StoredFrameAt(first.FrameIndex2).OrientationList, first.LerpFactor);
        for (std::size_t e = 1; e < entries.size(); ++e) {
            const TFrameBlendEntry& entry = entries[e];
            if (entry.ExternalQuaternions != nullptr) {
                // Quaternions are summed with factor 1 through AddScaled rather than AddItems.
                orientations.AddScaled(*entry.ExternalQuaternions, 1);
            } else {
                TQuaternionList pair;
                pair.LerpFrom(StoredFrameAt(entry.FrameIndex1).OrientationList,
                              StoredFrameAt(entry.FrameIndex2).OrientationList, entry.LerpFactor);
                orientations.AddScaled(pair, 1);
            }
        }
    }
    // Installed only after every entry was read, so a bad frame index that throws leaves the old
    // active frame in place.
    activeFrame_ = std::move(blended);
}

void TSkeleton::DeformMeshes(bool normalize) {
    // With no owning mesh, or a mesh without objects, nothing is updated, not even the pose
    // matrices.
    if (OwnerMesh == nullptr || OwnerMesh->MeshObjectCount() == 0) return;
    // Pose matrices come first, because aligning colliders and skinning both read them.
    RootBoneList.UpdatePoseMatrices();
    if (ColliderList.Count() > 0) ColliderList.AlignCollidersWithBones();
    OwnerMesh->ApplyActiveFrameToSkinnedMeshes(normalize);
}

void TSkeleton::CopyActiveFrameFrom(TSkeleton& other) {
    // Makes both active frames if they are missing, which is why other is not const.
    ActiveFrame().CopyFrom(other.ActiveFrame());
    DeformMeshes(true);
}

// The filled slots of the lookup table, by NodeId. A table indexed by NodeId would be as
// large as the largest NodeId, which a model file chooses freely.
struct TSkeleton::TBoneLookup {
    struct TEntry {
        int NodeId;
        TSkeletonBone* Bone;
    };
    std::vector<TEntry> Entries;  // ascending NodeIds, each once
    std::int64_t SlotCount = 0;   // the largest NodeId + 1: the table's range

    // Example with NodeIds {0, 1, 2, 5}: SlotCount is 6. Find(2) hits index 2 directly; Find(5) is
    // past the 4 entries and is found by binary search; Find(3) gives null; Find(6) and Find(-1)
    // throw.
    TSkeletonBone* Find(int nodeId) const {
        if (nodeId < 0 || nodeId >= SlotCount) ThrowListIndexError(nodeId);
        // NodeIds 0 to n - 1 without gaps, the usual case, sit at their own index.
        const auto index = static_cast<std::size_t>(nodeId);
        if (index < Entries.size() && Entries[index].NodeId == nodeId) return Entries[index].Bone;
        const auto found = std::lower_bound(Entries.begin(), Entries.end(), nodeId,
                                            [](const TEntry& entry, int id) { return entry.NodeId < id; });
        return found != Entries.end() && found->NodeId == nodeId ? found->Bone : nullptr;
    }
};

void TSkeleton::ForgetBoneLookup() {
    // A serial of 0 means no table, so BoneLookupSerial changes whenever the table goes.
    boneLookup_.reset();
    boneLookupSerial_ = 0;
}

TSkeletonBone* TSkeleton::LookupBone(int nodeId) {
    if (!boneLookup_) {
        auto lookup = std::make_unique<TBoneLookup>();
        std::vector<TBoneLookup::TEntry>& entries = lookup->Entries;
        // Pre-order; a negative NodeId has no slot and is left out.
        auto visit = [&entries](auto& self, const TSkeletonBoneList& list) -> void {
            for (int i = 0; i < list.Count(); ++i) {
                TSkeletonBone* bone = list.BoneAt(i);
                if (bone->NodeId >= 0) entries.push_back({bone->NodeId, bone});
                self(self, *bone);
            }
        };
        visit(visit, RootBoneList);
        // A stable sort keeps bones of one NodeId in pre-order, so the last of each run is
        // the later bone, which replaces the earlier ones.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.NodeId < b.NodeId; });
        // Compacts runs of equal NodeIds in place. Example: (3,A), (3,B), (4,C) becomes (3,B),
        // (4,C).
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (kept > 0 && entries[kept - 1].NodeId == entries[i].NodeId)
                entries[kept - 1] = entries[i];
            else
                entries[kept++] = entries[i];
        }
        entries.resize(kept);
        entries.shrink_to_fit();
        // Computed in 64 bits, so a NodeId equal to INT_MAX does not overflow when 1 is added.
        lookup->SlotCount = entries.empty() ? 0 : std::int64_t(entries.back().NodeId) + 1;
        boneLookup_ = std::move(lookup);
        // One counter shared by every skeleton, so each table built anywhere gets a new serial.
        // Pre-increment makes the first serial 1, leaving 0 to mean none.
        static std::atomic<std::uint64_t> lastSerial{0};
        boneLookupSerial_ = ++lastSerial;
    }
    return boneLookup_->Find(nodeId);
}

void TSkeleton::ClearSkeleton() {
    // The lookup table is forgotten before the bones it points at are freed.
    ForgetBoneLookup();
    RootBoneList.FreeAllItems();
    StoredFrames.EmptyList();
    activeFrame_.reset();
    ColliderList.EmptyList();
}

void TSkeleton::StoreTo(TBinaryWriter& writer) const {
    TPersistentObject::StoreTo(writer);
    // The 0 or 1 written first is what RestoreFrom reads back as the archive version, which
    // decides whether colliders follow. The order of the parts here must match the order
    // RestoreFrom reads them.
    const bool hasColliders = ColliderList.Count() > 0;
    writer.WriteInteger(hasColliders ? 1 : 0);
    RootBoneList.StoreTo(writer);
    StoredFrames.StoreTo(writer);
    if (hasColliders) ColliderList.StoreTo(writer);
}

void TSkeleton::RestoreFrom(TBinaryReader& reader) {
    TPersistentObject::RestoreFrom(reader);
    const std::int32_t version = ReadArchiveVersion(reader, *this, 0, 1);
    // Forgotten before the bones are replaced, so that colliders restored next resolve their
    // NodeIds against the new bones.
    ForgetBoneLookup();
    RootBoneList.RestoreFrom(reader);
    StoredFrames.RestoreFrom(reader);
    if (version >= 1)
        ColliderList.RestoreFrom(reader);
    else
        // An archive without colliders leaves none: old ones would point at freed bones.
        ColliderList.EmptyList();
}

// Runs during static initialization; each class must be registered before an archive holding it
// can be read.
static const bool registered = RegisterPersistentClass<TSkeletonCollider>() &&
                               RegisterPersistentClass<TSkeletonColliderList>() && RegisterPersistentClass<TSkeleton>();

}  // namespace kzmv
