#include "meshes/skeleton_mesh_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/exceptions.h"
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

}  // namespace

void TSkeletonMeshObject::BuildBindSpaceMeshes(TSkeleton& skeleton) {
    bindSpaceMeshes_.clear();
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
}

void TSkeletonMeshObject::ApplyActiveFrame(TSkeleton& skeleton, bool normalize) {
    if (bindSpaceMeshes_.empty()) ThrowListIndexError(0);
    if (influencesPerVertex_ == 1)
        ApplySingleInfluence(skeleton, normalize);
    else
        ApplyWeighted(skeleton, normalize);
}

namespace {

// One run of vertices bound to the same bone: positions as points, normals as directions,
// each with the operations and the order of TransformPoint and UnitOrZero, so that the
// four-wide path gives the very bits of the one-at-a-time path.
void TransformRun(const TMat44& m, const TXyz* positionsIn, const TXyz* normalsIn, TXyz* positionsOut, TXyz* normalsOut,
                  int count, bool normalize) {
    int i = 0;
#ifdef __SSE2__
    const __m128 m00 = _mm_set1_ps(m.m[0][0]), m01 = _mm_set1_ps(m.m[0][1]), m02 = _mm_set1_ps(m.m[0][2]);
    const __m128 m10 = _mm_set1_ps(m.m[1][0]), m11 = _mm_set1_ps(m.m[1][1]), m12 = _mm_set1_ps(m.m[1][2]);
    const __m128 m20 = _mm_set1_ps(m.m[2][0]), m21 = _mm_set1_ps(m.m[2][1]), m22 = _mm_set1_ps(m.m[2][2]);
    const __m128 m30 = _mm_set1_ps(m.m[3][0]), m31 = _mm_set1_ps(m.m[3][1]), m32 = _mm_set1_ps(m.m[3][2]);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    // Four TXyz are three registers (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3): split them into
    // x, y and z of four vertices, and join them back.
    const auto load = [](const TXyz* v, __m128& x, __m128& y, __m128& z) {
        const float* f = &v->x;
        const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
        x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
        y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                           _MM_SHUFFLE(2, 0, 2, 0));
        z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                           _MM_SHUFFLE(2, 0, 2, 0));
    };
    const auto store = [](TXyz* v, __m128 x, __m128 y, __m128 z) {
        float* f = &v->x;
        _mm_storeu_ps(f, _mm_shuffle_ps(_mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 0, 0)),
                                        _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(f + 4, _mm_shuffle_ps(_mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1)),
                                            _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(f + 8, _mm_shuffle_ps(_mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2)),
                                            _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    for (; i + 4 <= count; i += 4) {
        __m128 x, y, z;
        load(positionsIn + i, x, y, z);
        store(positionsOut + i,
              _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m00), _mm_mul_ps(y, m10)), _mm_mul_ps(z, m20)), m30),
              _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m01), _mm_mul_ps(y, m11)), _mm_mul_ps(z, m21)), m31),
              _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m02), _mm_mul_ps(y, m12)), _mm_mul_ps(z, m22)), m32));
        load(normalsIn + i, x, y, z);
        __m128 nx = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m00), _mm_mul_ps(y, m10)), _mm_mul_ps(z, m20));
        __m128 ny = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m01), _mm_mul_ps(y, m11)), _mm_mul_ps(z, m21));
        __m128 nz = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m02), _mm_mul_ps(y, m12)), _mm_mul_ps(z, m22));
        if (normalize) {
            const __m128 squared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
            const __m128 scale = _mm_div_ps(one, _mm_sqrt_ps(squared));
            // Lanes whose length is 0 keep their (zero) normal.
            const __m128 keep = _mm_cmpeq_ps(squared, zero);
            nx = _mm_or_ps(_mm_and_ps(keep, nx), _mm_andnot_ps(keep, _mm_mul_ps(nx, scale)));
            ny = _mm_or_ps(_mm_and_ps(keep, ny), _mm_andnot_ps(keep, _mm_mul_ps(ny, scale)));
            nz = _mm_or_ps(_mm_and_ps(keep, nz), _mm_andnot_ps(keep, _mm_mul_ps(nz, scale)));
        }
        store(normalsOut + i, nx, ny, nz);
    }
#endif
    for (; i < count; ++i) {
        positionsOut[i] = TransformPointInline(positionsIn[i], m);
        const TXyz normal = TransformDirection(normalsIn[i], m);
        normalsOut[i] = normalize ? UnitOrZero(normal) : normal;
    }
}

}  // namespace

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
    // Vertices come in runs of one bone: one lookup per run.
    for (int start = 0; start < n;) {
        const int nodeId = boneWeights_[start].NodeId;
        int end = start + 1;
        while (end < n && boneWeights_[end].NodeId == nodeId) ++end;
        const TMat44& pose = PoseOf(skeleton.LookupBone(nodeId));
        const int withNormals = std::clamp(normals - start, 0, end - start);
        TransformRun(pose, positionsIn + start, normalsIn + start, positionsOut + start, normalsOut + start,
                     withNormals, normalize);
        for (int i = start + withNormals; i < end; ++i) positionsOut[i] = TransformPointInline(positionsIn[i], pose);
        start = end;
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
}

static const bool registered = RegisterPersistentClass<TSkeletonMeshObject>();

}  // namespace kzmv
