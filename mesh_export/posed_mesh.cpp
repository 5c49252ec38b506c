// The posed mesh of a base mesh, taken in scene space for writing.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/exceptions.h"
#include "mesh_export/mesh_export.h"
#include "mesh_export/rig.h"
#include "meshes/base_mesh.h"
#include "meshes/face_groups.h"
#include "meshes/skeleton_mesh_object.h"

namespace kzmv {
namespace {

// A corner names a vertex by its mesh object and its position, normal and texture-coordinate
// numbers: the same corner stays one vertex whatever the pose, so two snapshots of one mesh in
// different poses have the same vertices in the same order.
using TCornerKey = std::array<int, 4>;

class TSnapshotBuilder {
public:
    explicit TSnapshotBuilder(const TBaseMesh& mesh) : mesh_(mesh) {
        const TMat44 matrix = mesh.AbsoluteMatrix();
        matrix_ = matrix;
        // Normals go through the inverse transpose, so that a scale that differs per axis
        // leaves them perpendicular to their faces.
        const TMat44 inverse = InverseOf(matrix);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) normalMatrix_.m[r][c] = inverse.m[c][r];
        normalMatrix_.m[3][3] = 1;
        // A mesh drawn with its winding flipped shows its clockwise faces.
        reverseWinding_ = mesh.NormalsOrientation() == TMeshNormalsOrientation::mnoInvert;
    }

    TPosedMesh Build() {
        result_.Rig = mesh_export::RigOf(mesh_);
        if (result_.Rig) PrepareJoints();
        const TMeshObjectList& objects = mesh_.MeshObjects();
        for (int i = 0; i < objects.Count(); ++i) {
            const TMeshObject& object = objects[i];
            if (!object.Shown) continue;
            for (int g = 0; g < object.FaceGroupList.Count(); ++g) AddGroup(i, object, object.FaceGroupList[g]);
        }
        return std::move(result_);
    }

private:
    void AddGroup(int objectIndex, const TMeshObject& object, const TFaceGroup& group) {
        const auto* indexed = dynamic_cast<const TFGVertexIndexList*>(&group);
        if (indexed == nullptr || dynamic_cast<const TFGIndexTexCoordList*>(&group) != nullptr)
            throw EMeshExport("Cannot export a face group without shared vertex indices");
        if (indexed->PrimitiveMode != TFaceGroupMeshPrimitive::pmTriangles)
            throw EMeshExport("Cannot export a face group of other primitives than triangles");
        const auto* separate = dynamic_cast<const TFGVertexNormalTexIndexList*>(&group);
        TExportGroup exported;
        const int corners = indexed->VertexIndexList.Count() / 3 * 3;
        exported.Corners.reserve(std::size_t(corners));
        for (int c = 0; c < corners; c += 3) {
            for (int k = 0; k < 3; ++k) {
                const int corner = c + (reverseWinding_ ? 2 - k : k);
                const int position = indexed->VertexIndexList.ItemAt(corner);
                const int normal = separate != nullptr ? separate->NormalIndexList.ItemAt(corner) : position;
                const int texCoord = separate != nullptr ? separate->TexCoordIndexList.ItemAt(corner) : position;
                exported.Corners.push_back(VertexNumber(objectIndex, object, position, normal, texCoord));
            }
        }
        // A group without a whole triangle adds nothing, not even its material.
        if (exported.Corners.empty()) return;
        exported.Material = MaterialNumber(group.GroupMaterialName);
        result_.Groups.push_back(std::move(exported));
    }

    std::uint32_t VertexNumber(int objectIndex, const TMeshObject& object, int position, int normal, int texCoord) {
        const TCornerKey key{objectIndex, position, normal, texCoord};
        const auto [found, added] = vertexNumbers_.try_emplace(key, std::uint32_t(result_.Vertices.size()));
        if (!added) return found->second;
        // Numbers outside the arrays would read past them; such a mesh cannot be drawn either.
        Assert(position >= 0 && position < object.VertexPositions.Count());
        TExportVertex vertex;
        vertex.Position = TransformPoint(object.VertexPositions.ItemAt(position), matrix_);
        if (normal >= 0 && normal < object.VertexNormals.Count())
            vertex.Normal = UnitOrZero(TransformPoint(object.VertexNormals.ItemAt(normal), normalMatrix_));
        if (texCoord >= 0 && texCoord < object.TextureCoords.Count()) {
            const TXyz& st = object.TextureCoords.ItemAt(texCoord);
            vertex.S = st.x;
            vertex.T = st.y;
        }
        result_.Vertices.push_back(vertex);
        if (result_.Rig) result_.Rig->Skin.push_back(SkinOf(object, position, normal, vertex));
        return found->second;
    }

    // Each bone's joint number, and its inverse bind matrix from the first skinned object's
    // bind pose carried into the scene.
    void PrepareJoints() {
        const std::vector<const TSkeletonBone*> bones = mesh_export::BonesInTreeOrder(mesh_.Skeleton());
        const TSkeletonMeshObject* skinned = nullptr;
        for (int i = 0; i < mesh_.MeshObjects().Count() && skinned == nullptr; ++i)
            skinned = dynamic_cast<const TSkeletonMeshObject*>(&mesh_.MeshObjects()[i]);
        for (std::size_t b = 0; b < bones.size(); ++b) {
            jointOfNode_.try_emplace(bones[b]->NodeId, std::uint16_t(b));
            result_.Rig->Bones[b].InverseBind =
                InverseOf(MultiplyMatrices(skinned->BindPose(bones[b]->NodeId), matrix_));
        }
    }

    // Where the vertex stands in the bind pose and which bones move it. A vertex without a row
    // of weights is never carried back by a deformation: it stays where it is, on the first bone.
    TExportSkinVertex SkinOf(const TMeshObject& object, int position, int normal, const TExportVertex& posed) {
        TExportSkinVertex skin;
        const auto* skinned = dynamic_cast<const TSkeletonMeshObject*>(&object);
        if (skinned == nullptr || position >= skinned->WeightedVertexCount() || skinned->BindSpaceMeshCount() == 0) {
            skin.BindPosition = posed.Position;
            skin.BindNormal = posed.Normal;
            skin.Weights[0] = 1;
            return skin;
        }
        int used = 0;
        for (int slot = 0; slot < skinned->InfluencesPerVertex(); ++slot) {
            const TBoneInfluence& influence = skinned->BoneWeight(position, slot);
            if (influence.Weight == 0) continue;
            const auto joint = jointOfNode_.find(influence.NodeId);
            if (joint == jointOfNode_.end()) continue;
            int k = 0;
            while (k < used && skin.Joints[std::size_t(k)] != joint->second) ++k;
            if (k == used) {
                if (used == 4) throw EMeshExport("Cannot export a vertex moved by more than four bones");
                skin.Joints[std::size_t(used++)] = joint->second;
            }
            skin.Weights[std::size_t(k)] += influence.Weight;
        }
        // The bind pose, from the first influence's bind space.
        const int node = skinned->BoneWeight(position, 0).NodeId;
        const TMat44 bind = MultiplyMatrices(skinned->BindPose(node), matrix_);
        const TBaseMeshObject& bindSpace = skinned->BindSpaceMesh(0);
        skin.BindPosition = TransformPoint(bindSpace.VertexPositions.ItemAt(position), bind);
        if (normal >= 0 && normal < bindSpace.VertexNormals.Count()) {
            TMat44 rotation = InverseOf(bind);
            TMat44 normals = IdentityMatrix;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) normals.m[r][c] = rotation.m[c][r];
            skin.BindNormal = UnitOrZero(TransformPoint(bindSpace.VertexNormals.ItemAt(normal), normals));
        }
        return skin;
    }

    int MaterialNumber(const std::string& name) {
        const auto [found, added] = materialNumbers_.try_emplace(name, int(result_.Materials.size()));
        if (!added) return found->second;
        TExportMaterial material;
        material.Name = name;
        const TMaterialLibrary* library = mesh_.MaterialLibrary();
        if (const TLibMaterial* libMaterial = library != nullptr ? library->FindMaterialByName(name) : nullptr) {
            material.Colors = libMaterial->Material.FrontProperties;
            const TTexture& texture = libMaterial->Material.Texture;
            if (!texture.Disabled) material.Texture = texture.Image();
        }
        result_.Materials.push_back(std::move(material));
        return found->second;
    }

    static TXyz UnitOrZero(const TXyz& v) {
        const float length = Length(v);
        return length > 0 ? v * (1 / length) : TXyz{};
    }

    const TBaseMesh& mesh_;
    TMat44 matrix_;
    TMat44 normalMatrix_;
    bool reverseWinding_ = false;
    TPosedMesh result_;
    std::map<TCornerKey, std::uint32_t> vertexNumbers_;
    std::map<std::string, int> materialNumbers_;
    std::map<int, std::uint16_t> jointOfNode_;
};

}  // namespace

TPosedMesh SnapshotPosedMesh(const TBaseMesh& mesh) { return TSnapshotBuilder(mesh).Build(); }

void ScalePosedMesh(TPosedMesh& mesh, float factor) {
    for (TExportVertex& vertex : mesh.Vertices) vertex.Position = vertex.Position * factor;
    mesh.WorldScale *= factor;
}

float StandingHeight(const TPosedMesh& mesh) {
    if (mesh.Vertices.empty()) return 0;
    const auto heightOf = [&mesh](const auto& position) {
        float low = position(0), high = low;
        for (std::size_t i = 1; i < mesh.Vertices.size(); ++i) {
            low = std::min(low, position(i));
            high = std::max(high, position(i));
        }
        return high - low;
    };
    // The rig's bind positions are in scene units; posed ones may have been scaled.
    if (mesh.Rig)
        return heightOf([&mesh](std::size_t i) { return mesh.Rig->Skin[i].BindPosition.y; }) * mesh.WorldScale;
    return heightOf([&mesh](std::size_t i) { return mesh.Vertices[i].Position.y; });
}

}  // namespace kzmv
