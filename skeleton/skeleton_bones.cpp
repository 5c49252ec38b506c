/*
 * Implements the bone tree: lists of child bones that search depth first, count themselves,
 * compute pose matrices top down, draw as GL points and lines, and persist through binary
 * archives. Each bone is itself a list, so a walk from the root list recurses through the
 * TSkeletonBone overrides back into the list loops. A pose update shares one TLocalMatrixSource
 * across the whole walk, so the active frame's local matrices are fetched once per skeleton. Each
 * bone sets its own PoseMatrix before it visits its children, because they read it as their parent
 * pose. When an archive is restored, Parent and OwningSkeleton are set on each bone as the reader
 * creates it.
 */
#include "skeleton/skeleton_bones.h"

#include <GL/gl.h>

#include <bit>

#include "core/exceptions.h"
#include "skeleton/skeleton.h"

namespace kzmv {

// ---- TSkeletonBoneList --------------------------------------------------------------------

TSkeletonBone* TSkeletonBoneList::BoneAt(int index) const { return static_cast<TSkeletonBone*>(Items(index)); }

TSkeletonBone& TSkeletonBoneList::AddBone(int nodeId, const std::string& name) {
    auto bone = std::make_unique<TSkeletonBone>();
    bone->Parent = this;
    bone->OwningSkeleton = OwningSkeleton;
    bone->NodeId = nodeId;
    bone->Name = name;
    // The reference is taken before the move, since bone is empty once it has been handed to
    // Append.
    TSkeletonBone& added = *bone;
    Append(std::move(bone));
    return added;
}

// The list itself has no NodeId, so only its bones can match.
TSkeletonBone* TSkeletonBoneList::FindBoneByNodeId(int nodeId) {
    for (int i = 0; i < Count(); ++i)
        if (TSkeletonBone* found = BoneAt(i)->FindBoneByNodeId(nodeId)) return found;
    return nullptr;
}

TSkeletonBone* TSkeletonBoneList::FindBoneByName(const std::string& name) {
    for (int i = 0; i < Count(); ++i)
        if (TSkeletonBone* found = BoneAt(i)->FindBoneByName(name)) return found;
    return nullptr;
}

int TSkeletonBoneList::CountBones() const {
    // Starts at 1 for this list or bone itself: a root list with two leaf bones gives 1 + 1 + 1 =
    // 3.
    int count = 1;
    for (int i = 0; i < Count(); ++i) count += BoneAt(i)->CountBones();
    return count;
}

// The local matrices of the active frame of the skeleton a bone belongs to, fetched once per
// skeleton in a walk down the tree rather than once per bone.
struct TLocalMatrixSource {
    TSkeleton* Skeleton = nullptr;
    const std::vector<TMat44>* Matrices = nullptr;

    // None for a bone without a skeleton. May make the active frame and its matrices.
    const std::vector<TMat44>* For(TSkeleton* skeleton) {
        if (skeleton == nullptr) return nullptr;
        // The matrices are fetched again only when the walk reaches a bone of another skeleton, or
        // when nothing has been fetched yet.
        if (skeleton != Skeleton || Matrices == nullptr) {
            Skeleton = skeleton;
            Matrices = &skeleton->ActiveFrame().LocalMatrices();
        }
        return Matrices;
    }
};

void TSkeletonBoneList::UpdatePoseMatrices() {
    TLocalMatrixSource locals;
    UpdateChildPoses(locals);
}

void TSkeletonBoneList::UpdateChildPoses(TLocalMatrixSource& locals) {
    for (int i = 0; i < Count(); ++i) BoneAt(i)->UpdatePoseWith(locals);
}

void TSkeletonBoneList::DrawBones() {
    for (int i = 0; i < Count(); ++i) BoneAt(i)->DrawBones();
}

void TSkeletonBoneList::StoreTo(TBinaryWriter& writer) const {
    TPersistentObjectList::StoreTo(writer);
    // A version number is written after the base list's data, and RestoreFrom reads it back in the
    // same position.
    writer.WriteInteger(0);
}

void TSkeletonBoneList::RestoreFrom(TBinaryReader& reader) {
    TPersistentObjectList::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
}

void TSkeletonBoneList::ItemCreatedByReader(TPersistentObject& item) {
    auto* bone = dynamic_cast<TSkeletonBone*>(&item);
    if (bone == nullptr) throw EInvalidCast("Invalid class typecast");
    // Set before the bone reads its children, so they inherit the skeleton.
    bone->Parent = this;
    bone->OwningSkeleton = OwningSkeleton;
}

// ---- TSkeletonRootBoneList ----------------------------------------------------------------

void TSkeletonRootBoneList::DrawBones() {
    // Lighting and color material are disabled here, and the saved enable state is restored by
    // glPopAttrib afterwards.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    TSkeletonBoneList::DrawBones();
    glPopAttrib();
}

void TSkeletonRootBoneList::StoreTo(TBinaryWriter& writer) const {
    TSkeletonBoneList::StoreTo(writer);
    writer.WriteInteger(0);
}

void TSkeletonRootBoneList::RestoreFrom(TBinaryReader& reader) {
    // The skeleton's lookup table points at the bones about to be freed.
    if (OwningSkeleton != nullptr) OwningSkeleton->ForgetBoneLookup();
    TSkeletonBoneList::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
}

// ---- TSkeletonBone ------------------------------------------------------------------------

TSkeletonBone* TSkeletonBone::FindBoneByNodeId(int nodeId) {
    // A bone is tested before its children, which makes the search pre-order.
    if (NodeId == nodeId) return this;
    return TSkeletonBoneList::FindBoneByNodeId(nodeId);
}

TSkeletonBone* TSkeletonBone::FindBoneByName(const std::string& name) {
    if (Name == name) return this;
    return TSkeletonBoneList::FindBoneByName(name);
}

void TSkeletonBone::UpdatePoseMatrices() {
    TLocalMatrixSource locals;
    UpdatePoseWith(locals);
}

void TSkeletonBone::UpdatePoseWith(TLocalMatrixSource& locals) {
    // A bone without a skeleton, or whose NodeId has no entry in the active frame, has no
    // local matrix: it takes the identity, so it sits at its parent's origin and orientation.
    const TMat44* local = &IdentityMatrix;
    if (const std::vector<TMat44>* matrices = locals.For(OwningSkeleton))
        if (NodeId >= 0 && static_cast<std::size_t>(NodeId) < matrices->size()) local = &(*matrices)[NodeId];
    const TMat44& parentPose = Parent != nullptr ? Parent->PoseMatrix : IdentityMatrix;
    TPoseProduct& last = lastProduct_;
    // The product is computed again only when either factor differs bit for bit from the stored
    // one.
    if (!last.Valid || !BitEqualMatrices(*local, last.Local) || !BitEqualMatrices(parentPose, last.ParentPose)) {
        last.Local = *local;
        last.ParentPose = parentPose;
        last.Pose = MultiplyMatrices(last.Local, last.ParentPose);
        last.Valid = true;
    }
    // This is set before the children are visited, because they read it as parentPose.
    PoseMatrix = last.Pose;
    UpdateChildPoses(locals);
}

void TSkeletonBone::DrawBones() {
    // Row 3 holds the translation, which is the bone's origin in model space.
    const float* origin = PoseMatrix.m[3];
    glPointSize(5);
    // For example, DrawColor 0xFF0000FF gives red 1, green 0, blue 0 and alpha 1.
    glColor4f(static_cast<float>(DrawColor & 0xFF) / 255, static_cast<float>((DrawColor >> 8) & 0xFF) / 255,
              static_cast<float>((DrawColor >> 16) & 0xFF) / 255, static_cast<float>(DrawColor >> 24) / 255);
    glBegin(GL_POINTS);
    glVertex3fv(origin);
    glEnd();
    glPointSize(1);
    // A top-level bone's Parent is the root list, which is no bone, so it draws only its point.
    if (dynamic_cast<TSkeletonBone*>(Parent) != nullptr) {
        glBegin(GL_LINES);
        glVertex3fv(Parent->PoseMatrix.m[3]);
        glVertex3fv(origin);
        glEnd();
    }
    TSkeletonBoneList::DrawBones();
}

void TSkeletonBone::FreeAllItems() {
    NodeId = 0;
    Name.clear();
    TSkeletonBoneList::FreeAllItems();
}

void TSkeletonBone::StoreTo(TBinaryWriter& writer) const {
    TSkeletonBoneList::StoreTo(writer);
    writer.WriteInteger(0);
    writer.WriteString(Name);
    writer.WriteInteger(NodeId);
    // std::bit_cast keeps every bit: 0xFFFFFFFF is written as -1 and read back as 0xFFFFFFFF.
    writer.WriteInteger(std::bit_cast<std::int32_t>(DrawColor));
}

void TSkeletonBone::RestoreFrom(TBinaryReader& reader) {
    TSkeletonBoneList::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    Name = reader.ReadString();
    NodeId = reader.ReadInteger();
    DrawColor = std::bit_cast<std::uint32_t>(reader.ReadInteger());
}

// The three classes are registered while static data is initialised, and && registers them in
// order.
static const bool registered = RegisterPersistentClass<TSkeletonBoneList>() &&
                               RegisterPersistentClass<TSkeletonRootBoneList>() &&
                               RegisterPersistentClass<TSkeletonBone>();

}  // namespace kzmv
