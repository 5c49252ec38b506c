#include "tools/smdinfo/model_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "meshes/skeleton_mesh_object.h"

namespace kzmv {

namespace {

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
        CollectBones(bone, bone.NodeId, rows);
    }
}

int InfluencesPerVertex(const TMeshObject& mesh) {
    const auto* skinned = dynamic_cast<const TSkeletonMeshObject*>(&mesh);
    return skinned != nullptr ? skinned->InfluencesPerVertex() : 0;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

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
    if (error) line("error: " + error->ClassName + ": " + error->Message);
    return out;
}

std::string JsonReport(TActor& actor, const TMaterialLibrary& library, const std::optional<TReadError>& error) {
    QJsonObject root;
    std::vector<TBoneRow> bones;
    CollectBones(actor.Skeleton().RootBoneList, -1, bones);
    QJsonArray boneArray;
    for (const TBoneRow& bone : bones)
        boneArray.append(QJsonObject{{"id", bone.Id}, {"name", Text(bone.Name)}, {"parent", bone.Parent}});
    root["bones"] = boneArray;

    QJsonArray frameArray;
    const TSkeletonFrameList& frames = actor.Skeleton().StoredFrames;
    for (int f = 0; f < frames.Count(); ++f)
        frameArray.append(
            QJsonObject{{"name", Text(frames.FrameAt(f)->Name)}, {"entries", frames.FrameAt(f)->PositionList.Count()}});
    root["frames"] = frameArray;

    QJsonArray meshArray;
    for (int m = 0; m < actor.MeshObjects().Count(); ++m) {
        TMeshObject& mesh = actor.MeshObjects()[m];
        QJsonArray groups;
        for (int g = 0; g < mesh.FaceGroupList.Count(); ++g)
            groups.append(QJsonObject{{"material", Text(mesh.FaceGroupList[g].GroupMaterialName)},
                                      {"triangles", mesh.FaceGroupList[g].CountTriangles()}});
        meshArray.append(QJsonObject{{"vertices", mesh.VertexPositions.Count()},
                                     {"texCoords", mesh.TextureCoords.Count()},
                                     {"influencesPerVertex", InfluencesPerVertex(mesh)},
                                     {"groups", groups}});
    }
    root["meshObjects"] = meshArray;

    QJsonArray materials;
    for (int m = 0; m < library.Materials.Count(); ++m) materials.append(Text(library.Materials[m].Name()));
    root["materials"] = materials;

    QJsonArray animations;
    for (int a = 0; a < actor.Animations().Count(); ++a) {
        const TActorAnimation& animation = actor.Animations().Item(a);
        animations.append(QJsonObject{
            {"name", Text(animation.Name)}, {"start", animation.StartFrame()}, {"end", animation.EndFrame()}});
    }
    root["animations"] = animations;

    if (error) root["error"] = QJsonObject{{"class", Text(error->ClassName)}, {"message", Text(error->Message)}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace kzmv
