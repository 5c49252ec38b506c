#pragma once
// What the exported files must hold, worked out from the figure itself: the vertices in the
// order the exporter promises (each distinct corner of the face groups, in the order the groups
// first use it), their scene positions, and which of them a motor's bone carries.
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "figure/windowless_figure.h"
#include "meshes/face_groups.h"
#include "meshes/skeleton_mesh_object.h"
#include "skeleton/skeleton.h"

namespace kzmv::export_test {

// The figure's bitmaps in the source tree, as the program finds them beside itself.
inline std::string DataFolder() { return std::string(KZMV_SOURCE_DIR) + "/data/"; }

struct TExpectedVertex {
    int Object = 0;
    int Position = 0;  // number in the mesh object's VertexPositions, and its bone-weight row
};

struct TExpectedMesh {
    std::vector<TExpectedVertex> Vertices;
    std::vector<std::array<float, 3>> ScenePositions;
    std::size_t Triangles = 0;
    std::vector<std::string> MaterialNames;  // in order of first use
};

inline TExpectedMesh ExpectedMesh(TActor& actor) {
    TExpectedMesh expected;
    std::map<std::array<int, 4>, int> seen;
    const TMat44 matrix = actor.AbsoluteMatrix();
    TMeshObjectList& objects = actor.MeshObjects();
    for (int o = 0; o < objects.Count(); ++o) {
        TMeshObject& object = objects[o];
        for (int g = 0; g < object.FaceGroupList.Count(); ++g) {
            auto& group = dynamic_cast<TFGVertexNormalTexIndexList&>(object.FaceGroupList[g]);
            const std::string& name = group.GroupMaterialName;
            if (std::find(expected.MaterialNames.begin(), expected.MaterialNames.end(), name) ==
                expected.MaterialNames.end())
                expected.MaterialNames.push_back(name);
            expected.Triangles += std::size_t(group.VertexIndexList.Count() / 3);
            for (int c = 0; c < group.VertexIndexList.Count(); ++c) {
                const int v = group.VertexIndexList.ItemAt(c);
                const std::array<int, 4> key{o, v, group.NormalIndexList.ItemAt(c), group.TexCoordIndexList.ItemAt(c)};
                if (!seen.emplace(key, int(expected.Vertices.size())).second) continue;
                expected.Vertices.push_back({o, v});
                const TXyz p = TransformPoint(object.VertexPositions.ItemAt(v), matrix);
                expected.ScenePositions.push_back({p.x, p.y, p.z});
            }
        }
    }
    return expected;
}

// The node numbers of `bone` and every bone below it.
inline void CollectBones(TSkeletonBoneList& bone, std::set<int>& nodes) {
    if (auto* real = dynamic_cast<TSkeletonBone*>(&bone)) nodes.insert(real->NodeId);
    for (int i = 0; i < bone.Count(); ++i) CollectBones(*bone.BoneAt(i), nodes);
}

// Whether the vertex has a weighted influence of one of `bones`.
inline bool CarriedBy(TActor& actor, const TExpectedVertex& vertex, const std::set<int>& bones) {
    auto& skinned = dynamic_cast<TSkeletonMeshObject&>(actor.MeshObjects()[vertex.Object]);
    for (int slot = 0; slot < skinned.InfluencesPerVertex(); ++slot) {
        const TBoneInfluence& influence = skinned.BoneWeight(vertex.Position, slot);
        if (influence.Weight != 0 && bones.count(influence.NodeId) != 0) return true;
    }
    return false;
}

}  // namespace kzmv::export_test
