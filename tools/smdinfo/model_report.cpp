/*
 * Builds smdinfo's two reports on one actor: a line listing for people and a JSON object for
 * scripts. Both gather the bones through CollectBones, walking the skeleton from its root list
 * with -1 as the parent of each root. They then read the stored frames, the mesh objects with
 * their face groups, the library's materials and the actor's animations, and add the read error
 * last when there is one. The JSON report names materials only, without the picture sizes the
 * listing gives.
 */
#include "tools/smdinfo/model_report.h"

#include <nlohmann/json.hpp>

#include "meshes/skeleton_mesh_object.h"

namespace kzmv {

namespace {

// One bone as reported: its node id, its name and its parent's node id, or -1 for a root.
struct TBoneRow {
    int Id;
    std::string Name;
    int Parent;
};

// Depth first, every bone before its children, as the writer lists them.
void CollectBones(const TSkeletonBoneList& bones, int parentId, std::vector<TBoneRow>& rows) {
    for (int i = 0; i < bones.Count(); ++i) {
        const TSkeletonBone& bone = *bones.BoneAt(i);
        rows.push_back({bone.NodeId, bone.Name, parentId});
        // The bone itself is passed as the child list, so its children follow it before its next
        // sibling: root 0 with child 1 gives rows (0, -1) then (1, 0).
        CollectBones(bone, bone.NodeId, rows);
    }
}

// Meshes that are not skeleton mesh objects report zero instead of being left out.
int InfluencesPerVertex(const TMeshObject& mesh) {
    const auto* skinned = dynamic_cast<const TSkeletonMeshObject*>(&mesh);
    return skinned != nullptr ? skinned->InfluencesPerVertex() : 0;
}

}  // namespace

std::string TextReport(TActor& actor, const TMaterialLibrary& library, const std::optional<TReadError>& error) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    std::vector<TBoneRow> bones;
    CollectBones(actor.Skeleton().RootBoneList, -1, bones);
    line("bones: " + std::to_string(bones.size()));
    for (const TBoneRow& bone : bones)
        line("  " + std::to_string(bone.Id) + " \"" + bone.Name + "\" parent " + std::to_string(bone.Parent));

    const TSkeletonFrameList& frames = actor.Skeleton().StoredFrames;
    line("stored frames: " + std::to_string(frames.Count()));
    // Entries is the number of positions the frame stores.
    for (int f = 0; f < frames.Count(); ++f)
        line("  " + std::to_string(f) + " \"" + frames.FrameAt(f)->Name + "\" entries " +
             std::to_string(frames.FrameAt(f)->PositionList.Count()));

    line("mesh objects: " + std::to_string(actor.MeshObjects().Count()));
    for (int m = 0; m < actor.MeshObjects().Count(); ++m) {
        TMeshObject& mesh = actor.MeshObjects()[m];
        line("  " + std::to_string(m) + " vertices " + std::to_string(mesh.VertexPositions.Count()) +
             ", texture coordinates " + std::to_string(mesh.TextureCoords.Count()) + ", influences per vertex " +
             std::to_string(InfluencesPerVertex(mesh)));
        for (int g = 0; g < mesh.FaceGroupList.Count(); ++g)
            line("    group " + std::to_string(g) + " \"" + mesh.FaceGroupList[g].GroupMaterialName + "\" triangles " +
                 std::to_string(mesh.FaceGroupList[g].CountTriangles()));
    }

    line("materials: " + std::to_string(library.Materials.Count()));
    for (int m = 0; m < library.Materials.Count(); ++m) {
        const TTexture& texture = library.Materials[m].Material.Texture;
        line("  \"" + library.Materials[m].Name() + "\"" +
             (texture.Image().Empty()
                  ? std::string(" (no picture)")
                  : " " + std::to_string(texture.Image().Width) + " x " + std::to_string(texture.Image().Height)));
    }

    line("animations: " + std::to_string(actor.Animations().Count()));
    for (int a = 0; a < actor.Animations().Count(); ++a) {
        const TActorAnimation& animation = actor.Animations().Item(a);
        line("  \"" + animation.Name + "\" frames " + std::to_string(animation.StartFrame()) + " to " +
             std::to_string(animation.EndFrame()));
    }
    // The error comes after everything read before the rejected text, so a partial read is still
    // shown.
    if (error) line("error: " + error->ClassName + ": " + error->Message);
    return out;
}

std::string JsonReport(TActor& actor, const TMaterialLibrary& library, const std::optional<TReadError>& error) {
    using nlohmann::json;
    // Each section is set to an empty array before it is filled, so its key appears even when the
    // actor has none of it.
    json root = json::object();
    std::vector<TBoneRow> bones;
    CollectBones(actor.Skeleton().RootBoneList, -1, bones);
    json& boneArray = root["bones"] = json::array();
    for (const TBoneRow& bone : bones)
        boneArray.push_back({{"id", bone.Id}, {"name", bone.Name}, {"parent", bone.Parent}});

    json& frameArray = root["frames"] = json::array();
    const TSkeletonFrameList& frames = actor.Skeleton().StoredFrames;
    for (int f = 0; f < frames.Count(); ++f)
        frameArray.push_back({{"name", frames.FrameAt(f)->Name}, {"entries", frames.FrameAt(f)->PositionList.Count()}});

    json& meshArray = root["meshObjects"] = json::array();
    for (int m = 0; m < actor.MeshObjects().Count(); ++m) {
        TMeshObject& mesh = actor.MeshObjects()[m];
        json groups = json::array();
        for (int g = 0; g < mesh.FaceGroupList.Count(); ++g)
            groups.push_back({{"material", mesh.FaceGroupList[g].GroupMaterialName},
                              {"triangles", mesh.FaceGroupList[g].CountTriangles()}});
        meshArray.push_back({{"vertices", mesh.VertexPositions.Count()},
                             {"texCoords", mesh.TextureCoords.Count()},
                             {"influencesPerVertex", InfluencesPerVertex(mesh)},
                             {"groups", groups}});
    }

    json& materials = root["materials"] = json::array();
    for (int m = 0; m < library.Materials.Count(); ++m) materials.push_back(library.Materials[m].Name());

    json& animations = root["animations"] = json::array();
    for (int a = 0; a < actor.Animations().Count(); ++a) {
        const TActorAnimation& animation = actor.Animations().Item(a);
        animations.push_back(
            {{"name", animation.Name}, {"start", animation.StartFrame()}, {"end", animation.EndFrame()}});
    }

    // This key appears only after a rejected text, so scripts can test whether it is present.
    if (error) root["error"] = {{"class", error->ClassName}, {"message", error->Message}};
    // Keys in sorted order, four spaces a level; names that are not UTF-8 show U+FFFD.
    return root.dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace kzmv
