#include "meshes/skeleton_mesh_object.h"

#include <cmath>
#include <cstring>

#include "meshes/base_mesh.h"
#include "platform/exceptions.h"
#include "skeleton/skeleton.h"

namespace kzmv {

// ---- the weights table ------------------------------------------------------------------

void TSkeletonMeshObject::Reallocate(int rows, int influences) {
    if (std::size_t(rows) * std::size_t(influences) == 0) {
        boneWeights_.clear();
        boneWeights_.shrink_to_fit();
    } else if (influences == influencesPerVertex_) {
        // Rows laid out alike: growing or cutting at the end keeps every shared record.
        boneWeights_.resize(std::size_t(rows) * influences);
    } else {
        std::vector<TBoneInfluence> table(std::size_t(rows) * influences);
        const int keptRows = std::min(rows, weightedVertexCount_);
        const int keptSlots = std::min(influences, influencesPerVertex_);
        for (int row = 0; row < keptRows; ++row)
            for (int slot = 0; slot < keptSlots; ++slot)
                table[std::size_t(row) * influences + slot] = boneWeights_[std::size_t(row) * influencesPerVertex_ + slot];
        boneWeights_ = std::move(table);
    }
    weightedVertexCount_ = rows;
    influencesPerVertex_ = influences;
}

void TSkeletonMeshObject::SetWeightedVertexCount(int count) {
    Assert(count >= 0);
    if (count != weightedVertexCount_) Reallocate(count, influencesPerVertex_);
}

void TSkeletonMeshObject::SetInfluencesPerVertex(int count) {
    Assert(count >= 0);
    if (count != influencesPerVertex_) Reallocate(weightedVertexCount_, count);
}

void TSkeletonMeshObject::AddVertexInfluence(int nodeId, float weight) {
    if (influencesPerVertex_ <= 0) SetInfluencesPerVertex(1);
    SetWeightedVertexCount(weightedVertexCount_ + 1);
    BoneWeight(weightedVertexCount_ - 1, 0) = {nodeId, weight};
}

void TSkeletonMeshObject::AddVertexInfluences(const TVertexBoneWeightDynArray& influences) {
    const int length = static_cast<int>(influences.size());
    if (influencesPerVertex_ < length) SetInfluencesPerVertex(length);
    SetWeightedVertexCount(weightedVertexCount_ + 1);
    for (int slot = 0; slot < length; ++slot) BoneWeight(weightedVertexCount_ - 1, slot) = influences[slot];
}

// ---- finding or adding vertices ---------------------------------------------------------

int TSkeletonMeshObject::SearchableVertexCount() const {
    return std::min({weightedVertexCount_, VertexPositions.Count(), VertexNormals.Count()});
}

bool TSkeletonMeshObject::SkinnedVertexMatches(int i, int nodeId, const TXyz& position, const TXyz& normal) const {
    // Rows without a slot 0 have no bone to compare.
    if (influencesPerVertex_ < 1) return false;
    const TBoneInfluence& first = BoneWeight(i, 0);
    if (first.NodeId != nodeId) return false;
    // Wider rows are compared as the list form compares a one-record list (nodeId, 1.0).
    if (influencesPerVertex_ >= 2 && first.Weight != 1.0f) return false;
    return BitEqual(VertexPositions[i], position) && BitEqual(VertexNormals[i], normal);
}

bool TSkeletonMeshObject::SkinnedVertexMatches(int i, const TVertexBoneWeightDynArray& influences,
                                               const TXyz& position, const TXyz& normal) const {
    return RowMatches(i, influences) && BitEqual(VertexPositions[i], position) && BitEqual(VertexNormals[i], normal);
}

int TSkeletonMeshObject::AppendPositionAndNormal(const TXyz& position, const TXyz& normal) {
    VertexNormals.Append(normal);
    return VertexPositions.Append(position);
}

int TSkeletonMeshObject::AddSkinnedVertex(int nodeId, const TXyz& position, const TXyz& normal) {
    // The same row whether the table is one record wide or wider.
    AddVertexInfluence(nodeId, 1.0f);
    return AppendPositionAndNormal(position, normal);
}

int TSkeletonMeshObject::AddSkinnedVertex(const TVertexBoneWeightDynArray& influences, const TXyz& position,
                                          const TXyz& normal) {
    AddVertexInfluences(influences);
    return AppendPositionAndNormal(position, normal);
}

int TSkeletonMeshObject::FindOrAddSkinnedVertex(int nodeId, const TXyz& position, const TXyz& normal) {
    const int rows = SearchableVertexCount();
    for (int i = 0; i < rows; ++i)
        if (SkinnedVertexMatches(i, nodeId, position, normal)) return i;
    return AddSkinnedVertex(nodeId, position, normal);
}

bool TSkeletonMeshObject::RowMatches(int row, const TVertexBoneWeightDynArray& influences) const {
    // A list longer than the rows cannot match: the row has no record to compare with.
    if (static_cast<int>(influences.size()) > influencesPerVertex_) return false;
    for (std::size_t k = 0; k < influences.size(); ++k) {
        const TBoneInfluence& record = BoneWeight(row, static_cast<int>(k));
        if (record.NodeId != influences[k].NodeId || record.Weight != influences[k].Weight) return false;
    }
    return true;
}

int TSkeletonMeshObject::FindOrAddSkinnedVertex(const TVertexBoneWeightDynArray& influences,
                                                const TXyz& position, const TXyz& normal) {
    const int rows = SearchableVertexCount();
    for (int i = 0; i < rows; ++i)
        if (SkinnedVertexMatches(i, influences, position, normal)) return i;
    return AddSkinnedVertex(influences, position, normal);
}

// ---- bind space and deformation ---------------------------------------------------------

TSkeleton& TSkeletonMeshObject::OwnerSkeleton() const {
    Assert(Owner != nullptr && Owner->Owner != nullptr);
    return Owner->Owner->Skeleton();
}

namespace {

// A bone that cannot be found has no pose; its vertices are taken as they stand (the
// identity), so that deforming in the bind pose still gives the positions as read.
const TMat44& PoseOf(const TSkeletonBone* bone) { return bone != nullptr ? bone->PoseMatrix : IdentityMatrix; }

TXyz TransformDirection(const TXyz& v, const TMat44& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Unit length; a zero normal has no direction and stays zero rather than turning into NaN.
TXyz UnitOrZero(const TXyz& v) {
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (squared == 0) return v;
    return v * (1.0f / std::sqrt(squared));
}

}  // namespace

void TSkeletonMeshObject::BuildBindSpaceMeshes() {
    bindSpaceMeshes_.clear();
    TSkeleton& skeleton = OwnerSkeleton();
    const int vertices = std::min(VertexPositions.Count(), weightedVertexCount_);
    for (int slot = 0; slot < influencesPerVertex_; ++slot) {
        auto mesh = std::make_unique<TBaseMeshObject>();
        mesh->VertexPositions.CopyFrom(VertexPositions);
        mesh->VertexNormals.CopyFrom(VertexNormals);
        for (int j = 0; j < vertices; ++j) {
            const TMat44& pose = PoseOf(skeleton.RootBoneList.FindBoneByNodeId(BoneWeight(j, slot).NodeId));
            const TXyz& p = VertexPositions[j];
            const TVector4f local = TransformXyzw({p.x, p.y, p.z, 1}, InverseOf(pose));
            mesh->VertexPositions[j] = {local.x, local.y, local.z};
            if (j < VertexNormals.Count()) {
                TMat44 rotation = pose;
                rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
                rotation.m[3][3] = 1;
                const TXyz& n = VertexNormals[j];
                const TVector4f normal = TransformXyzw({n.x, n.y, n.z, 0}, InverseOf(rotation));
                mesh->VertexNormals[j] = {normal.x, normal.y, normal.z};
            }
        }
        bindSpaceMeshes_.push_back(std::move(mesh));
    }
}

void TSkeletonMeshObject::ApplyActiveFrame(bool normalize) {
    if (bindSpaceMeshes_.empty()) ThrowListIndexError(0);
    TSkeleton& skeleton = OwnerSkeleton();
    if (influencesPerVertex_ == 1)
        ApplySingleInfluence(skeleton, normalize);
    else
        ApplyWeighted(skeleton, normalize);
}

void TSkeletonMeshObject::ApplySingleInfluence(TSkeleton& skeleton, bool normalize) {
    const TBaseMeshObject& bind = *bindSpaceMeshes_[0];
    // Every list written here is as long as the bind-space mesh; rows beyond the table or
    // the present lists are left alone rather than written past their ends.
    const int n = std::min({bind.VertexPositions.Count(), weightedVertexCount_, VertexPositions.Count()});
    const int normals = std::min({n, bind.VertexNormals.Count(), VertexNormals.Count()});
    const TXyz* positionsIn = bind.VertexPositions.Data();
    const TXyz* normalsIn = bind.VertexNormals.Data();
    TXyz* positionsOut = VertexPositions.Data();
    TXyz* normalsOut = VertexNormals.Data();
    int lastNodeId = 0;
    const TMat44* pose = nullptr;
    for (int i = 0; i < n; ++i) {
        const int nodeId = boneWeights_[i].NodeId;
        // Vertices come in runs of one bone: look a bone up only when it changes.
        if (pose == nullptr || nodeId != lastNodeId) {
            pose = &PoseOf(skeleton.LookupBone(nodeId));
            lastNodeId = nodeId;
        }
        positionsOut[i] = TransformPoint(positionsIn[i], *pose);
        if (i < normals) {
            const TXyz normal = TransformDirection(normalsIn[i], *pose);
            normalsOut[i] = normalize ? UnitOrZero(normal) : normal;
        }
    }
}

void TSkeletonMeshObject::ApplyWeighted(TSkeleton& skeleton, bool normalize) {
    const TBaseMeshObject& first = *bindSpaceMeshes_[0];
    const int slots = std::min<int>(influencesPerVertex_, static_cast<int>(bindSpaceMeshes_.size()));
    const int n = std::min({first.VertexPositions.Count(), weightedVertexCount_, VertexPositions.Count()});
    const int normals = std::min({n, first.VertexNormals.Count(), VertexNormals.Count()});
    for (int i = 0; i < n; ++i) {
        TXyz position, normal;
        for (int slot = 0; slot < slots; ++slot) {
            const TBoneInfluence& influence = BoneWeight(i, slot);
            if (influence.Weight == 0) continue;  // contributes nothing: no bone is looked up
            const TMat44& pose = PoseOf(skeleton.LookupBone(influence.NodeId));
            const TBaseMeshObject& bind = *bindSpaceMeshes_[slot];
            position = position + TransformPoint(bind.VertexPositions[i], pose) * influence.Weight;
            if (i < normals) normal = normal + TransformDirection(bind.VertexNormals[i], pose) * influence.Weight;
        }
        VertexPositions[i] = position;
        if (i < normals) VertexNormals[i] = normalize ? UnitOrZero(normal) : normal;
    }
}

// ---- emptying and archives --------------------------------------------------------------

void TSkeletonMeshObject::Empty() {
    TMorphableMeshObject::Empty();
    Reallocate(0, 0);
    bindSpaceMeshes_.clear();
}

void TSkeletonMeshObject::PrepareAfterRead() {
    TMorphableMeshObject::PrepareAfterRead();
    BuildBindSpaceMeshes();
}

void TSkeletonMeshObject::StoreTo(TBinaryWriter& writer) const {
    TMorphableMeshObject::StoreTo(writer);
    writer.WriteInteger(0);
    writer.WriteInteger(weightedVertexCount_);
    writer.WriteInteger(influencesPerVertex_);
    if (!boneWeights_.empty()) writer.WriteBlock(std::as_bytes(std::span(boneWeights_)));
}

void TSkeletonMeshObject::RestoreFrom(TBinaryReader& reader) {
    TMorphableMeshObject::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    const int rows = reader.ReadInteger();
    const int influences = reader.ReadInteger();
    if (rows < 0 || influences < 0) throw EReadError("Invalid archive value");
    Reallocate(0, 0);
    Reallocate(rows, influences);
    if (!boneWeights_.empty()) reader.ReadBlock(std::as_writable_bytes(std::span(boneWeights_)));
    bindSpaceMeshes_.clear();
}

static const bool registered = RegisterPersistentClass<TSkeletonMeshObject>();

}  // namespace kzmv
