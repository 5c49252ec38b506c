// Building what an SMD text held into its owner: the mesh object it adds to, the bones, the
// stored frames, the animation, the face groups with their materials (texture files read here),
// then the poses and the bind-space meshes.
#include <algorithm>

#include "core/exceptions.h"
#include "meshes/actor.h"
#include "meshes/face_groups.h"
#include "meshes/skinned_vertex_index.h"
#include "model_files/smd_model_data.h"
#include "platform/scene/materials.h"

namespace kzmv {

namespace {

bool IsNullTexture(const std::string& name) {
    constexpr std::string_view null = "null.bmp";
    return name.size() == null.size() && std::equal(name.begin(), name.end(), null.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

class TSmdBuilder {
public:
    TSmdBuilder(const TSmdModelData& data, const std::string& sourceName, TBaseMesh& owner)
        : data_(data), sourceName_(sourceName), owner_(owner) {}

    void Build() {
        if (!data_.HeaderRead) return;
        ChooseMeshObject();
        BuildNodes();
        const int framesBefore = owner_.Skeleton().StoredFrames.Count();
        BuildFrames();
        if (!data_.FramesEnded) return;
        if (auto* actor = dynamic_cast<TActor*>(&owner_)) AddAnimation(*actor, framesBefore);
        BuildTriangles();
        if (!data_.TrianglesEnded) return;
        owner_.Skeleton().RootBoneList.UpdatePoseMatrices();
        mesh_->BuildBindSpaceMeshes(owner_.Skeleton());
    }

private:
    // A model text gets a new skinned mesh object; an animation text needs the one a model
    // made, though it does not change it.
    void ChooseMeshObject() {
        if (data_.IsModel) {
            mesh_ = &owner_.MeshObjects().Add<TSkeletonMeshObject>();
            mesh_->DrawMode = TMeshObjectMode::dmFaceGroups;
            return;
        }
        if (owner_.MeshObjects().Count() == 0) throw Exception("SMD is an animation, load model SMD first.");
        mesh_ = dynamic_cast<TSkeletonMeshObject*>(&owner_.MeshObjects()[0]);
        if (mesh_ == nullptr) throw EInvalidCast("Invalid class typecast");
    }

    void BuildNodes() {
        TSkeletonRootBoneList& roots = owner_.Skeleton().RootBoneList;
        for (const TSmdNode& node : data_.Nodes) {
            TSkeletonBoneList* parent = &roots;
            // A parent number that names no bone read so far makes a top-level bone: the bone
            // and its frame entries stay usable, and nothing is dropped.
            if (node.ParentId)
                if (TSkeletonBone* found = roots.FindBoneByNodeId(*node.ParentId)) parent = found;
            TSkeletonBone& bone = parent->AddBone();
            if (!node.NodeId) return;  // the read failed at this bone's number
            bone.NodeId = *node.NodeId;
            bone.Name = node.Name;
        }
    }

    void BuildFrames() {
        for (const TSmdFrame& source : data_.Frames) {
            TSkeletonFrame& frame = owner_.Skeleton().StoredFrames.AddFrame();
            frame.Name = source.Name;
            frame.PositionList.Reserve(int(source.Positions.size()));
            frame.RotationList.Reserve(int(source.Rotations.size()));
            for (const TXyz& position : source.Positions) frame.PositionList.Append(position);
            for (const TXyz& rotation : source.Rotations) frame.RotationList.Append(rotation);
        }
    }

    void AddAnimation(TActor& actor, int framesBefore) {
        TActorAnimation& animation = actor.Animations().AppendAnimation();
        animation.Name = sourceName_.substr(0, sourceName_.find('.'));
        animation.SetReference(TActorAnimationReference::aarSkeleton);
        animation.SetStartFrame(framesBefore);
        animation.SetEndFrame(owner_.Skeleton().StoredFrames.Count() - 1);
    }

    void BuildTriangles() {
        // Room for every corner at once: the lists are filled without moving.
        const int corners = int(data_.Corners.size());
        mesh_->VertexPositions.Reserve(mesh_->VertexPositions.Count() + corners);
        mesh_->VertexNormals.Reserve(mesh_->VertexNormals.Count() + corners);
        mesh_->TextureCoords.Reserve(mesh_->TextureCoords.Count() + corners);
        mesh_->ReserveWeightedVertices(mesh_->WeightedVertexCount() + corners);
        // The indexes answer exactly as the linear searches of the mesh object would. Corners of
        // a closed mesh share their vertices and texture points, each usually with several
        // others: room for half as many is enough for most models (more grow the tables).
        TSkinnedVertexIndex vertices(*mesh_);
        TVectorListIndex texCoords(mesh_->TextureCoords);
        vertices.Reserve(mesh_->VertexPositions.Count() + corners / 2);
        texCoords.Reserve(mesh_->TextureCoords.Count() + corners / 2);
        for (const TSmdGroup& source : data_.Groups) {
            auto& group = mesh_->FaceGroupList.Add<TFGVertexNormalTexIndexList>();
            group.PrimitiveMode = TFaceGroupMeshPrimitive::pmTriangles;
            group.GroupMaterialName = source.Material;
            EnsureTextureMaterial(group.GroupMaterialName);
            group.VertexIndexList.Reserve(int(source.CornerCount));
            group.NormalIndexList.Reserve(int(source.CornerCount));
            group.TexCoordIndexList.Reserve(int(source.CornerCount));
            for (std::uint32_t i = 0; i < source.CornerCount; ++i) {
                const TSmdCornerData& corner = data_.Corners[source.FirstCorner + i];
                int vertex = 0;
                if (corner.Linked) {
                    links_.assign(data_.Links.begin() + corner.FirstLink,
                                  data_.Links.begin() + corner.FirstLink + corner.LinkCount);
                    vertex = vertices.FindOrAdd(links_, corner.Position, corner.Normal);
                } else {
                    vertex = vertices.FindOrAdd(corner.Bone, corner.Position, corner.Normal);
                }
                if (!corner.TexturePointRead) return;  // the read failed after this vertex
                const int texCoord = texCoords.FindOrAppend(TXyz{corner.S, corner.T, 0.0f});
                group.AddCorner(vertex, vertex, texCoord);
            }
        }
    }

    void EnsureTextureMaterial(const std::string& name) {
        TMaterialLibrary* library = owner_.MaterialLibrary();
        if (library == nullptr || library->FindMaterialByName(name) != nullptr) return;
        if (IsNullTexture(name)) {
            library->CreateTextureMaterial(name, std::string(), true);
            return;
        }
        try {
            library->CreateTextureMaterial(name, name, true);
        } catch (const ETexture&) {
            if (!owner_.SkipMissingTextures) throw;
        }
    }

    const TSmdModelData& data_;
    const std::string& sourceName_;
    TBaseMesh& owner_;
    TSkeletonMeshObject* mesh_ = nullptr;
    TVertexBoneWeightDynArray links_;
};

}  // namespace

void BuildSmdModel(const TSmdModelData& data, const std::string& sourceName, TBaseMesh& owner) {
    TSmdBuilder(data, sourceName, owner).Build();
}

}  // namespace kzmv
