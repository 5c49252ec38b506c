// The posed mesh of a base mesh, taken in scene space for writing.
#include <array>
#include <cmath>
#include <map>

#include "core/exceptions.h"
#include "mesh_export/mesh_export.h"
#include "meshes/base_mesh.h"
#include "meshes/face_groups.h"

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
        return found->second;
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
};

}  // namespace

TPosedMesh SnapshotPosedMesh(const TBaseMesh& mesh) { return TSnapshotBuilder(mesh).Build(); }

}  // namespace kzmv
