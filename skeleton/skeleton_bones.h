#pragma once
// The bone tree. A bone list owns its child bones; the skeleton's root list holds the
// top-level bones. PoseMatrix maps a point in a bone's space to model space.
#include <string>

#include "core/persistent_classes.h"
#include "core/vector_geometry.h"

namespace kzmv {

class TSkeleton;
class TSkeletonBone;
struct TLocalMatrixSource;

class TSkeletonBoneList : public TPersistentObjectList {
    KZMV_PERSISTENT_CLASS(TSkeletonBoneList)
public:
    TSkeletonBoneList() = default;

    TSkeleton* OwningSkeleton = nullptr;
    TMat44 PoseMatrix = IdentityMatrix;

    // Unchecked child access.
    TSkeletonBone* BoneAt(int index) const;
    // Appends a new child bone owned by this list, with Parent and OwningSkeleton set.
    TSkeletonBone& AddBone(int nodeId = 0, const std::string& name = {});

    // Depth first, pre-order: the first match wins.
    virtual TSkeletonBone* FindBoneByNodeId(int nodeId);
    virtual TSkeletonBone* FindBoneByName(const std::string& name);
    // 1 plus the count of every child: the root list counts itself too.
    int CountBones() const;
    virtual void UpdatePoseMatrices();
    // Draws the bones below; the root list wraps this in its GL state.
    virtual void DrawBones();

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

protected:
    void ItemCreatedByReader(TPersistentObject& item) override;
    // UpdatePoseMatrices of every child, with the local matrices fetched once for the walk.
    void UpdateChildPoses(TLocalMatrixSource& locals);
};

class TSkeletonRootBoneList : public TSkeletonBoneList {
    KZMV_PERSISTENT_CLASS(TSkeletonRootBoneList)
public:
    TSkeletonRootBoneList() = default;
    explicit TSkeletonRootBoneList(TSkeleton* owner) { OwningSkeleton = owner; }

    // Saves the enable state, draws points and lines without lighting, restores the state.
    void DrawBones() override;

    void StoreTo(TBinaryWriter& writer) const override;
    // Drops the owning skeleton's bone lookup before the old bones are freed.
    void RestoreFrom(TBinaryReader& reader) override;
};

// Owned by its parent list, which takes it out before freeing it: a bone has nothing to
// unlink when it is destroyed.
class TSkeletonBone : public TSkeletonBoneList {
    KZMV_PERSISTENT_CLASS(TSkeletonBone)
public:
    TSkeletonBone() = default;

    // The parent bone, or the root list for a top-level bone.
    TSkeletonBoneList* Parent = nullptr;
    int NodeId = 0;
    std::string Name;
    // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
    std::uint32_t DrawColor = 0xFFFFFFFFu;

    TSkeletonBone* FindBoneByNodeId(int nodeId) override;
    TSkeletonBone* FindBoneByName(const std::string& name) override;
    void UpdatePoseMatrices() override;
    void DrawBones() override;
    // Also resets NodeId and Name.
    void FreeAllItems() override;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    friend class TSkeletonBoneList;
    void UpdatePoseWith(TLocalMatrixSource& locals);

    // The last product of a local matrix and a parent pose. A joint command changes one local
    // matrix; every bone outside its subtree then finds both factors bit for bit as before and
    // takes the stored product, which multiplying again would give.
    struct TPoseProduct {
        bool Valid = false;
        TMat44 Local;
        TMat44 ParentPose;
        TMat44 Pose;
    };
    TPoseProduct lastProduct_;
};

}  // namespace kzmv
