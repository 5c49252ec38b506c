#pragma once
// The skeleton: bones, stored frames, the active frame the skinned meshes follow, and
// colliders. Its owner, the base mesh, is reached through TSkeletonOwner.
#include <cstdint>
#include <memory>
#include <vector>

#include "skeleton/skeleton_bones.h"
#include "skeleton/skeleton_frames.h"

namespace kzmv {

class TSkeleton;

// What the skeleton needs of the mesh that owns it.
class TSkeletonOwner {
public:
    virtual int MeshObjectCount() const = 0;
    // ApplyActiveFrame on every skinned mesh object, in list order.
    virtual void ApplyActiveFrameToSkinnedMeshes(bool normalize) = 0;
    // The mesh's model-to-world matrix.
    virtual TMat44 AbsoluteMatrix() const = 0;

protected:
    ~TSkeletonOwner() = default;
};

class TSkeletonColliderList;

class TSkeletonCollider : public TPersistentObject {
    KZMV_PERSISTENT_CLASS(TSkeletonCollider)
public:
    TSkeletonCollider() = default;

    TSkeletonColliderList* Owner = nullptr;
    TSkeletonBone* ColliderBone = nullptr;
    int BoneNodeIdRead = -1;  // NodeId of ColliderBone as last read from an archive
    TMat44 ColliderLocalMatrix = IdentityMatrix;
    TMat44 ColliderResultMatrix = IdentityMatrix;
    bool FollowsBone = true;

    void AlignToBone();

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;
};

class TSkeletonColliderList : public TPersistentObjectList {
    KZMV_PERSISTENT_CLASS(TSkeletonColliderList)
public:
    TSkeletonColliderList() = default;
    explicit TSkeletonColliderList(TSkeleton* owner) : Owner(owner) {}

    TSkeleton* Owner = nullptr;

    TSkeletonCollider* ColliderAt(int index) const { return static_cast<TSkeletonCollider*>(Items(index)); }
    TSkeletonCollider& AddCollider();
    void AlignCollidersWithBones();

    void RestoreFrom(TBinaryReader& reader) override;

protected:
    void ItemCreatedByReader(TPersistentObject& item) override;
};

// One input of BlendEntriesIntoActive.
struct TFrameBlendEntry {
    int FrameIndex1 = 0;
    int FrameIndex2 = 0;
    float LerpFactor = 0;
    float Weight = 1;  // 1 leaves the first entry's positions unscaled
    const TAffineVectorList* ExternalPositions = nullptr;
    const TAffineVectorList* ExternalRotations = nullptr;
    const TQuaternionList* ExternalQuaternions = nullptr;
};

class TSkeleton : public TPersistentObject {
    KZMV_PERSISTENT_CLASS(TSkeleton)
public:
    TSkeleton() : TSkeleton(nullptr) {}
    explicit TSkeleton(TSkeletonOwner* owner);
    ~TSkeleton() override;

    TSkeletonOwner* OwnerMesh = nullptr;
    TSkeletonRootBoneList RootBoneList{this};
    TSkeletonFrameList StoredFrames{this};
    TSkeletonColliderList ColliderList{this};

    // Made on first use as a copy of stored frame 0. A skeleton without stored frames
    // gets an empty active frame.
    TSkeletonFrame& ActiveFrame();
    bool HasActiveFrame() const { return activeFrame_ != nullptr; }
    // Whether the active frame holds rotation entry `index`; before the active frame exists,
    // stored frame 0 answers for it (the active frame starts as its copy). Makes nothing.
    bool ActiveFrameHoldsRotation(int index) const;
    // The one edit of a pose: rotation entry `index` of the active frame becomes `rotation`
    // (radians), the frame's cached local matrices are dropped and the meshes deformed with
    // unit normals. The entry must exist (ActiveFrameHoldsRotation).
    void SetActiveRotation(int index, const TXyz& rotation);
    void ActivateStoredFrame(const TSkeletonFrame& frame);
    // Frame indices are checked; a failed blend leaves the active frame unchanged.
    void BlendFramesIntoActive(int index1, int index2, float t);
    // entries must not be empty (EAssertionFailed). External lists are added item by item up to
    // the shorter length; external quaternions must be at least as many as the entries.
    void BlendEntriesIntoActive(const std::vector<TFrameBlendEntry>& entries);
    void DeformMeshes(bool normalize);
    void CopyActiveFrameFrom(TSkeleton& other);

    // The bone with that NodeId through a table built on first use; none for an empty slot,
    // "List index out of bounds (%d)" outside the table. The table's slots run from 0 to the
    // largest NodeId; a later bone in pre-order wins a shared NodeId, negative NodeIds have no
    // slot. Only filled slots are stored, so its size follows the number of bones.
    TSkeletonBone* LookupBone(int nodeId);
    void ForgetBoneLookup();
    // Names the lookup table in use, unique among every table of every skeleton, or 0 when
    // there is none: the bones LookupBone gave stay its answers while this stays the same.
    std::uint64_t BoneLookupSerial() const { return boneLookupSerial_; }
    void ClearSkeleton();

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    // Checked: a stored frame index outside the list raises "List index out of bounds (%d)".
    const TSkeletonFrame& StoredFrameAt(int index) const;

    struct TBoneLookup;

    std::unique_ptr<TSkeletonFrame> activeFrame_;
    std::unique_ptr<TBoneLookup> boneLookup_;
    std::uint64_t boneLookupSerial_ = 0;
};

}  // namespace kzmv
