// Writing SMD text: the node list, every stored frame, and the triangles of the skinned
// mesh objects in the one-bone corner form. The text is built in memory and written once.
#include <array>

#include "meshes/base_mesh.h"
#include "meshes/face_groups.h"
#include "meshes/skeleton_mesh_object.h"
#include "model_files/smd_text.h"
#include "model_files/smd_vector_file.h"

namespace kzmv {

namespace {

// Index lists come from the reader, which keeps them in range; an index outside its list
// is written as zeros rather than read from outside the data.
TXyz ItemOrZero(const TAffineVectorList& list, int index) {
    return index >= 0 && index < list.Count() ? list[index] : TXyz{};
}

void AddBones(TSmdTextBuilder& text, const TSkeletonBoneList& bones, int parentId) {
    for (int i = 0; i < bones.Count(); ++i) {
        const TSkeletonBone& bone = *bones.BoneAt(i);
        text.AddNodeLine(bone.NodeId, bone.Name, parentId);
        AddBones(text, bone, bone.NodeId);
    }
}

void AddFrames(TSmdTextBuilder& text, const TSkeletonFrameList& frames) {
    text.AddLine("skeleton");
    for (int f = 0; f < frames.Count(); ++f) {
        const TSkeletonFrame& frame = *frames.FrameAt(f);
        text.AddTimeLine(f);
        for (int e = 0; e < frame.PositionList.Count(); ++e) {
            const TXyz position = frame.PositionList[e];
            const TXyz rotation = ItemOrZero(frame.RotationList, e);
            const std::array<float, 6> values{position.x, position.y, position.z, rotation.x, rotation.y, rotation.z};
            text.AddFrameEntryLine(e, values);
        }
    }
    text.AddLine("end");
}

// The bone of a vertex's first link; 0 for a vertex without a row of links.
int FirstNodeId(const TSkeletonMeshObject& mesh, int vertex) {
    if (vertex < 0 || vertex >= mesh.WeightedVertexCount() || mesh.InfluencesPerVertex() <= 0) return 0;
    return mesh.BoneWeight(vertex, 0).NodeId;
}

int IndexOrMinusOne(const TIntegerList& list, int position) { return position < list.Count() ? list[position] : -1; }

void AddTriangles(TSmdTextBuilder& text, const TSkeletonMeshObject& mesh) {
    for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) {
        // Only the face group kind the reader builds carries normal and texture indices.
        const auto* group = dynamic_cast<const TFGVertexNormalTexIndexList*>(&mesh.FaceGroupList[g]);
        if (group == nullptr) continue;
        const int triangles = group->VertexIndexList.Count() / 3;
        for (int t = 0; t < triangles; ++t) {
            text.AddLine(group->GroupMaterialName);
            for (int k = 0; k < 3; ++k) {
                const int i = 3 * t + k;
                const int vertex = group->VertexIndexList[i];
                const TXyz position = ItemOrZero(mesh.VertexPositions, vertex);
                const TXyz normal = ItemOrZero(mesh.VertexNormals, IndexOrMinusOne(group->NormalIndexList, i));
                const TXyz texCoord = ItemOrZero(mesh.TextureCoords, IndexOrMinusOne(group->TexCoordIndexList, i));
                const std::array<float, 8> values{position.x, position.y, position.z, normal.x,
                                                  normal.y,   normal.z,   texCoord.x, texCoord.y};
                text.AddCornerLine(FirstNodeId(mesh, vertex), values);
            }
        }
    }
}

}  // namespace

void TSMDVectorFile::WriteToStream(TStream& stream) {
    TBaseMesh& owner = Owner();
    TSmdTextBuilder text;
    text.AddLine("version 1");
    text.AddLine("nodes");
    AddBones(text, owner.Skeleton().RootBoneList, -1);
    text.AddLine("end");
    if (owner.Skeleton().StoredFrames.Count() > 0) AddFrames(text, owner.Skeleton().StoredFrames);
    if (owner.MeshObjects().Count() > 0) {
        text.AddLine("triangles");
        for (int m = 0; m < owner.MeshObjects().Count(); ++m)
            if (const auto* mesh = dynamic_cast<const TSkeletonMeshObject*>(&owner.MeshObjects()[m]))
                AddTriangles(text, *mesh);
        text.AddLine("end");
    }
    stream.Write(std::as_bytes(std::span(text.Text())));
}

}  // namespace kzmv
