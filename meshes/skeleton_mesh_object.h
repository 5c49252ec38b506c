#pragma once
// A mesh object whose vertices follow the bones of a skeleton (its base mesh's, given to it). Each vertex is
// bound to bones with weights; its position and normal are kept once in the space of each
// bone (the bind-space meshes) and carried back into model space whenever the pose changes.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "meshes/mesh_objects.h"
#include "meshes/skinning_kernels.h"

namespace kzmv {

class TSkeleton;
class TSkeletonBone;

struct TBoneInfluence {
    std::int32_t NodeId = 0;
    float Weight = 0;
};
static_assert(sizeof(TBoneInfluence) == 8, "archived as 8 bytes");

using TVertexBoneWeightDynArray = std::vector<TBoneInfluence>;

class TSkeletonMeshObject : public TMorphableMeshObject {
    KZMV_PERSISTENT_CLASS(TSkeletonMeshObject)
public:
    TSkeletonMeshObject() = default;

    // ---- the bone weights: WeightedVertexCount rows of InfluencesPerVertex records ----
    int WeightedVertexCount() const { return weightedVertexCount_; }
    int InfluencesPerVertex() const { return influencesPerVertex_; }
    // Changing either count reallocates the table and keeps the records both sizes share.
    void SetWeightedVertexCount(int count);
    void SetInfluencesPerVertex(int count);
    // Unchecked: row < WeightedVertexCount, slot < InfluencesPerVertex.
    const TBoneInfluence& BoneWeight(int row, int slot) const {
        return boneWeights_[std::size_t(row) * influencesPerVertex_ + slot];
    }
    TBoneInfluence& BoneWeight(int row, int slot) {
        lastDeformation_.Valid = false;  // the record may change
        return boneWeights_[std::size_t(row) * influencesPerVertex_ + slot];
    }

    // Makes room for `rows` rows of the present width (one record before the first row), so
    // that adding rows up to that many moves no record.
    void ReserveWeightedVertices(int rows) {
        boneWeights_.reserve(std::size_t(rows) * std::size_t(std::max(influencesPerVertex_, 1)));
    }

    // Appends a row with one influence in slot 0.
    void AddVertexInfluence(int nodeId, float weight);
    // Appends a row with the given influences; rows widen to the longest list.
    void AddVertexInfluences(const TVertexBoneWeightDynArray& influences);

    // The first vertex bound to nodeId (slot 0) whose position and normal are bit-for-bit
    // equal, or a new one. Linear search.
    int FindOrAddSkinnedVertex(int nodeId, const TXyz& position, const TXyz& normal);
    // The first vertex whose leading records equal the list and whose position and normal
    // are bit-for-bit equal, or a new one. Linear search.
    int FindOrAddSkinnedVertex(const TVertexBoneWeightDynArray& influences, const TXyz& position, const TXyz& normal);

    // The pieces of FindOrAddSkinnedVertex, for indexes that search faster with the same
    // answers. Vertices below SearchableVertexCount have a row, a position and a normal.
    int SearchableVertexCount() const;
    // Whether vertex i is what the one-bone or the list form looks for; i < SearchableVertexCount.
    bool SkinnedVertexMatches(int i, int nodeId, const TXyz& position, const TXyz& normal) const;
    bool SkinnedVertexMatches(int i, const TVertexBoneWeightDynArray& influences, const TXyz& position,
                              const TXyz& normal) const;
    // Appends the vertex the form would add when nothing matches; returns its index.
    int AddSkinnedVertex(int nodeId, const TXyz& position, const TXyz& normal);
    int AddSkinnedVertex(const TVertexBoneWeightDynArray& influences, const TXyz& position, const TXyz& normal);

    // Expresses every vertex that has a row of weights in the space of each of its bones, from
    // the skeleton's pose matrices as they stand (the bind pose): one mesh per influence slot.
    void BuildBindSpaceMeshes(TSkeleton& skeleton);
    int BindSpaceMeshCount() const { return static_cast<int>(bindSpaceMeshes_.size()); }
    const TBaseMeshObject& BindSpaceMesh(int slot) const { return *bindSpaceMeshes_[slot]; }
    // The pose matrix the bone of `nodeId` had when the bind-space meshes were made (the
    // identity for a bone the skeleton did not hold then): what an exporter of the rig needs.
    const TMat44& BindPose(int nodeId) const;
    // Rewrites positions and normals from the bind-space meshes and the skeleton's present
    // pose matrices; normalize asks for unit normals.
    //
    // With one influence per vertex only the runs of vertices whose bone's pose matrix changed
    // since the last deformation are computed again: the others would get the very bits they
    // hold. That holds while the positions and normals are what that deformation left there,
    // so it is taken only when neither list has been touched since (their revisions), the
    // table, the bind-space meshes, the skeleton's bone lookup and the normalize flag are the
    // same, and that deformation ran to its end; otherwise every vertex is computed.
    void ApplyActiveFrame(TSkeleton& skeleton, bool normalize);
    // The loop ApplyActiveFrame uses, the widest this processor runs unless chosen here (all
    // give the same bits; tests compare them).
    void UseSkinningKernel(const TSkinningKernel& kernel) { kernel_ = &kernel; }

    void Empty() override;
    // Builds the bind-space meshes from the skeleton the owning list skins with, if any.
    void PrepareAfterRead() override;
    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    void Reallocate(int rows, int influences);
    bool RowMatches(int row, const TVertexBoneWeightDynArray& influences) const;
    int AppendPositionAndNormal(const TXyz& position, const TXyz& normal);
    void BuildBindSpaceColumns();
    bool RepeatsLastDeformation(const TSkeleton& skeleton, bool normalize) const;
    void ApplySingleInfluence(TSkeleton& skeleton, bool normalize);
    void ApplyChangedRuns();
    void ApplyWeighted(TSkeleton& skeleton, bool normalize);

    std::vector<TBoneInfluence> boneWeights_;
    int weightedVertexCount_ = 0;
    int influencesPerVertex_ = 0;
    std::vector<std::unique_ptr<TBaseMeshObject>> bindSpaceMeshes_;
    std::map<int, TMat44> bindPoses_;  // by NodeId

    // Bind-space mesh 0 by coordinate (x, y, z, then the normal's), for the kernel.
    std::vector<float> bindColumns_;
    TBindSpaceColumns bindColumnsView_;
    const TSkinningKernel* kernel_ = &BestSkinningKernel();

    // A run of vertices bound to one bone; `bone` indexes the bones of the deformation.
    struct TVertexRun {
        int Start = 0;
        int End = 0;
        int WithNormals = 0;  // the first WithNormals vertices of the run have a normal to write
        int Bone = 0;
    };
    // What the last single-influence deformation wrote with, while Valid.
    struct TLastDeformation {
        bool Valid = false;
        bool Normalize = false;
        std::uint64_t BoneLookupSerial = 0;
        std::uint64_t PositionsRevision = 0;
        std::uint64_t NormalsRevision = 0;
        std::vector<TVertexRun> Runs;
        std::vector<const TSkeletonBone*> Bones;  // distinct, none for a NodeId without a bone
        std::vector<TMat44> Poses;                // each bone's pose matrix as used
        std::vector<char> Moved;                  // scratch: the bones whose pose changed
    };
    TLastDeformation lastDeformation_;
};

}  // namespace kzmv
