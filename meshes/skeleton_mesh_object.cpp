#include "meshes/skeleton_mesh_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/exceptions.h"
#include "skeleton/skeleton.h"

namespace kzmv {

// ---- the weights table ------------------------------------------------------------------

void TSkeletonMeshObject::Reallocate(int rows, int influences) {
    lastDeformation_.Valid = false;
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
                table[std::size_t(row) * influences + slot] =
                    boneWeights_[std::size_t(row) * influencesPerVertex_ + slot];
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

bool TSkeletonMeshObject::SkinnedVertexMatches(int i, const TVertexBoneWeightDynArray& influences, const TXyz& position,
                                               const TXyz& normal) const {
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

int TSkeletonMeshObject::FindOrAddSkinnedVertex(const TVertexBoneWeightDynArray& influences, const TXyz& position,
                                                const TXyz& normal) {
    const int rows = SearchableVertexCount();
    for (int i = 0; i < rows; ++i)
        if (SkinnedVertexMatches(i, influences, position, normal)) return i;
    return AddSkinnedVertex(influences, position, normal);
}

// ---- bind space and deformation ---------------------------------------------------------

namespace {

// A bone that cannot be found has no pose; its vertices are taken as they stand (the
// identity), so that deforming in the bind pose still gives the positions as read.
const TMat44& PoseOf(const TSkeletonBone* bone) { return bone != nullptr ? bone->PoseMatrix : IdentityMatrix; }

// TransformPoint, inline in the hot loops.
TXyz TransformPointInline(const TXyz& v, const TMat44& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

// The x, y, z of TransformXyzw((v, 0), m): directions take no translation.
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

namespace {

// The inverses that carry a vertex and a normal of one bone into its space. Vertices come in
// runs of one bone, so they are worked out once per run rather than once per vertex: the
// same matrices, the same results.
struct TBindInverse {
    int nodeId = 0;
    TMat44 point;
    TMat44 direction;
};

TBindInverse InverseFor(TSkeleton& skeleton, int nodeId) {
    const TMat44& pose = PoseOf(skeleton.RootBoneList.FindBoneByNodeId(nodeId));
    TMat44 rotation = pose;
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
    rotation.m[3][3] = 1;
    return {nodeId, InverseOf(pose), InverseOf(rotation)};
}

void RecordPoses(const TSkeletonBoneList& bones, std::map<int, TMat44>& poses) {
    for (int i = 0; i < bones.Count(); ++i) {
        const TSkeletonBone& bone = *bones.BoneAt(i);
        poses.try_emplace(bone.NodeId, bone.PoseMatrix);
        RecordPoses(bone, poses);
    }
}

}  // namespace

const TMat44& TSkeletonMeshObject::BindPose(int nodeId) const {
    const auto found = bindPoses_.find(nodeId);
    return found != bindPoses_.end() ? found->second : IdentityMatrix;
}

void TSkeletonMeshObject::BuildBindSpaceMeshes(TSkeleton& skeleton) {
    lastDeformation_.Valid = false;
    bindSpaceMeshes_.clear();
    // The first bone of a NodeId is the one FindBoneByNodeId finds.
    bindPoses_.clear();
    RecordPoses(skeleton.RootBoneList, bindPoses_);
    // Only vertices with a row of weights are ever carried back (ApplyActiveFrame stops at the
    // last row), so each slot's mesh holds those and no more: the bind-space meshes then cost
    // as much as the weights table, whatever a damaged archive's rows and positions claim.
    const int vertices = std::min(VertexPositions.Count(), weightedVertexCount_);
    const int normals = std::min(VertexNormals.Count(), vertices);
    for (int slot = 0; slot < influencesPerVertex_; ++slot) {
        auto mesh = std::make_unique<TBaseMeshObject>();
        mesh->VertexPositions.Resize(vertices);
        mesh->VertexNormals.Resize(normals);
        TBindInverse inverse;
        for (int j = 0; j < vertices; ++j) {
            const int nodeId = BoneWeight(j, slot).NodeId;
            if (j == 0 || nodeId != inverse.nodeId) inverse = InverseFor(skeleton, nodeId);
            const TXyz& p = VertexPositions[j];
            const TVector4f local = TransformXyzw({p.x, p.y, p.z, 1}, inverse.point);
            mesh->VertexPositions[j] = {local.x, local.y, local.z};
            if (j < normals) {
                const TXyz& n = VertexNormals[j];
                const TVector4f normal = TransformXyzw({n.x, n.y, n.z, 0}, inverse.direction);
                mesh->VertexNormals[j] = {normal.x, normal.y, normal.z};
            }
        }
        bindSpaceMeshes_.push_back(std::move(mesh));
    }
    BuildBindSpaceColumns();
}

void TSkeletonMeshObject::ApplyActiveFrame(TSkeleton& skeleton, bool normalize) {
    if (bindSpaceMeshes_.empty()) ThrowListIndexError(0);
    if (influencesPerVertex_ == 1)
        ApplySingleInfluence(skeleton, normalize);
    else
        ApplyWeighted(skeleton, normalize);
}

void TSkeletonMeshObject::BuildBindSpaceColumns() {
    bindColumns_.clear();
    bindColumnsView_ = {};
    if (bindSpaceMeshes_.empty()) return;
    const TBaseMeshObject& bind = *bindSpaceMeshes_[0];
    const int count = bind.VertexPositions.Count();
    const int normals = std::min(count, bind.VertexNormals.Count());
    const std::size_t stride = std::size_t(count);
    bindColumns_.assign(6 * stride, 0.0f);
    float* column[6];
    for (int c = 0; c < 6; ++c) column[c] = bindColumns_.data() + c * stride;
    for (int i = 0; i < count; ++i) {
        const TXyz& p = bind.VertexPositions[i];
        column[0][i] = p.x;
        column[1][i] = p.y;
        column[2][i] = p.z;
    }
    for (int i = 0; i < normals; ++i) {
        const TXyz& n = bind.VertexNormals[i];
        column[3][i] = n.x;
        column[4][i] = n.y;
        column[5][i] = n.z;
    }
    bindColumnsView_ = {column[0], column[1], column[2], column[3], column[4], column[5]};
}

bool TSkeletonMeshObject::RepeatsLastDeformation(const TSkeleton& skeleton, bool normalize) const {
    const TLastDeformation& last = lastDeformation_;
    return last.Valid && last.Normalize == normalize && last.BoneLookupSerial == skeleton.BoneLookupSerial() &&
           last.PositionsRevision == VertexPositions.Revision() && last.NormalsRevision == VertexNormals.Revision();
}

void TSkeletonMeshObject::ApplySingleInfluence(TSkeleton& skeleton, bool normalize) {
    if (RepeatsLastDeformation(skeleton, normalize)) {
        ApplyChangedRuns();
        return;
    }
    TLastDeformation& last = lastDeformation_;
    last.Valid = false;
    last.Runs.clear();
    last.Bones.clear();
    last.Poses.clear();
    const TBaseMeshObject& bind = *bindSpaceMeshes_[0];
    // Every list written here is as long as the bind-space mesh; rows beyond the table or
    // the present lists are left alone rather than written past their ends.
    const int n = std::min({bind.VertexPositions.Count(), weightedVertexCount_, VertexPositions.Count()});
    const int normals = std::min({n, bind.VertexNormals.Count(), VertexNormals.Count()});
    const TXyz* positionsIn = bind.VertexPositions.Data();
    TXyz* positionsOut = VertexPositions.Data();
    TXyz* normalsOut = VertexNormals.Data();
    // Vertices come in runs of one bone: one lookup per run.
    for (int start = 0; start < n;) {
        const int nodeId = boneWeights_[start].NodeId;
        int end = start + 1;
        while (end < n && boneWeights_[end].NodeId == nodeId) ++end;
        const TSkeletonBone* bone = skeleton.LookupBone(nodeId);
        const auto known = std::find(last.Bones.begin(), last.Bones.end(), bone);
        const int boneIndex = static_cast<int>(known - last.Bones.begin());
        if (known == last.Bones.end()) {
            last.Bones.push_back(bone);
            last.Poses.push_back(PoseOf(bone));
        }
        const TMat44& pose = last.Poses[boneIndex];
        const int withNormals = std::clamp(normals - start, 0, end - start);
        kernel_->TransformRun(pose, bindColumnsView_, start, withNormals, positionsOut + start, normalsOut + start,
                              normalize);
        for (int i = start + withNormals; i < end; ++i) positionsOut[i] = TransformPointInline(positionsIn[i], pose);
        last.Runs.push_back({start, end, withNormals, boneIndex});
        start = end;
    }
    last.Moved.assign(last.Bones.size(), 0);
    last.Normalize = normalize;
    last.BoneLookupSerial = skeleton.BoneLookupSerial();
    last.PositionsRevision = VertexPositions.Revision();
    last.NormalsRevision = VertexNormals.Revision();
    last.Valid = true;
}

void TSkeletonMeshObject::ApplyChangedRuns() {
    TLastDeformation& last = lastDeformation_;
    bool anyMoved = false;
    for (std::size_t b = 0; b < last.Bones.size(); ++b) {
        const TMat44& pose = PoseOf(last.Bones[b]);
        const bool moved = !BitEqualMatrices(pose, last.Poses[b]);
        if (moved) last.Poses[b] = pose;
        last.Moved[b] = moved;
        anyMoved = anyMoved || moved;
    }
    if (!anyMoved) return;
    const TXyz* positionsIn = bindSpaceMeshes_[0]->VertexPositions.Data();
    TXyz* positionsOut = VertexPositions.Data();
    TXyz* normalsOut = VertexNormals.Data();
    for (const TVertexRun& run : last.Runs) {
        if (!last.Moved[run.Bone]) continue;
        const TMat44& pose = last.Poses[run.Bone];
        kernel_->TransformRun(pose, bindColumnsView_, run.Start, run.WithNormals, positionsOut + run.Start,
                              normalsOut + run.Start, last.Normalize);
        for (int i = run.Start + run.WithNormals; i < run.End; ++i)
            positionsOut[i] = TransformPointInline(positionsIn[i], pose);
    }
    last.PositionsRevision = VertexPositions.Revision();
    last.NormalsRevision = VertexNormals.Revision();
}

void TSkeletonMeshObject::ApplyWeighted(TSkeleton& skeleton, bool normalize) {
    lastDeformation_.Valid = false;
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
            position = position + TransformPointInline(bind.VertexPositions[i], pose) * influence.Weight;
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
    BuildBindSpaceColumns();
}

void TSkeletonMeshObject::PrepareAfterRead() {
    TMorphableMeshObject::PrepareAfterRead();
    Assert(Owner != nullptr && Owner->SkinningSkeleton != nullptr);
    BuildBindSpaceMeshes(*Owner->SkinningSkeleton);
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
    reader.ExpectRoomFor(std::int64_t(rows) * influences, sizeof(TBoneInfluence));
    // Each influence slot gets a bind-space mesh, so the width is believed only as far as the
    // bytes left could hold one row of it, even when the table has no rows.
    reader.ExpectRoomFor(influences, sizeof(TBoneInfluence));
    Reallocate(0, 0);
    Reallocate(rows, influences);
    if (!boneWeights_.empty()) reader.ReadBlock(std::as_writable_bytes(std::span(boneWeights_)));
    bindSpaceMeshes_.clear();
    BuildBindSpaceColumns();
}

static const bool registered = RegisterPersistentClass<TSkeletonMeshObject>();

}  // namespace kzmv
