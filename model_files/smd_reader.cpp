// Reading SMD text: the header, the node list, the frame blocks, the animation entry and the
// triangle list, in the order of the text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "meshes/actor.h"
#include "meshes/face_groups.h"
#include "meshes/skeleton_mesh_object.h"
#include "meshes/skinned_vertex_index.h"
#include "model_files/smd_text.h"
#include "model_files/smd_vector_file.h"
#include "platform/scene/materials.h"

namespace kzmv {

namespace {

bool IsTrianglesIgnoringCase(std::string_view line) {
    constexpr std::string_view keyword = "triangles";
    if (line.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != keyword[i]) return false;
    }
    return true;
}

bool IsBoneLine(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || (line[0] >= '0' && line[0] <= '9'));
}

bool IsNullTexture(const std::string& name) {
    constexpr std::string_view null = "null.bmp";
    return name.size() == null.size() && std::equal(name.begin(), name.end(), null.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

class TSmdReader {
public:
    TSmdReader(TSMDVectorFile& file, TStream& stream) : file_(file), owner_(file.Owner()), text_(stream) {}

    void Read() {
        if (lines_.Line() != "version 1") throw Exception("SMD version 1 required");
        lines_.Next();
        if (lines_.Line() != "nodes") throw Exception("nodes not found");
        lines_.Next();
        ChooseMeshObject();
        ReadNodes();
        if (lines_.Line() != "skeleton") throw Exception("skeleton not found");
        lines_.Next();
        const int framesBefore = owner_.Skeleton().StoredFrames.Count();
        ReadFrames();
        if (auto* actor = dynamic_cast<TActor*>(&owner_)) AddAnimation(*actor, framesBefore);
        lines_.Next();
        if (lines_.AtEnd() || lines_.Line() != "triangles") return;
        lines_.Next();
        ReadTriangles();
        owner_.Skeleton().RootBoneList.UpdatePoseMatrices();
        mesh_->BuildBindSpaceMeshes(owner_.Skeleton());
    }

private:
    // A model text gets a new skinned mesh object; an animation text needs the one a model
    // made, though it does not change it. The text is a model when any of its lines is
    // "triangles": in a model that line follows the skeleton, so the search stops early.
    void ChooseMeshObject() {
        bool model = false;
        for (TSmdLineCursor search(text_.View()); !model && !search.AtEnd(); search.Next())
            model = IsTrianglesIgnoringCase(search.Line());
        if (model) {
            mesh_ = &owner_.MeshObjects().Add<TSkeletonMeshObject>();
            mesh_->DrawMode = TMeshObjectMode::dmFaceGroups;
            return;
        }
        if (owner_.MeshObjects().Count() == 0) throw Exception("SMD is an animation, load model SMD first.");
        mesh_ = dynamic_cast<TSkeletonMeshObject*>(&owner_.MeshObjects()[0]);
        if (mesh_ == nullptr) throw EInvalidCast("Invalid class typecast");
    }

    // Leaves the cursor on the line after the node list's "end".
    void ReadNodes() {
        TSkeletonRootBoneList& roots = owner_.Skeleton().RootBoneList;
        // Bones are made once: a later text's node list is skipped unread.
        const bool skip = roots.Count() > 0;
        for (; lines_.Line() != "end"; lines_.Next()) {
            if (skip) continue;
            fields_.Split(lines_.Line());
            TSkeletonBoneList* parent = &roots;
            if (fields_[2] != "-1") {
                // A parent number that names no bone read so far makes a top-level bone:
                // the bone and its frame entries stay usable, and nothing is dropped.
                if (TSkeletonBone* found = roots.FindBoneByNodeId(SmdTextToInteger(fields_[2]))) parent = found;
            }
            TSkeletonBone& bone = parent->AddBone();
            bone.NodeId = SmdTextToInteger(fields_[0]);
            bone.Name = std::string(fields_[1]);
        }
        lines_.Next();
    }

    // Leaves the cursor on the skeleton section's "end".
    void ReadFrames() {
        TSkeleton& skeleton = owner_.Skeleton();
        const int expected = skeleton.RootBoneList.CountBones();
        while (true) {
            const std::string_view line = lines_.Line();
            if (line == "end") return;
            if (line.substr(0, 5) != "time ") throw Exception("time not found, got: " + std::string(line));
            TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
            frame.Name = file_.SourceName + " " + std::string(line);
            lines_.Next();
            // Entries beyond the expected count make the frame invalid; they are counted but
            // not stored, so that a huge bone number cannot exhaust memory before the check.
            std::int64_t entries = 0;
            for (; IsBoneLine(lines_.Line()); lines_.Next()) {
                fields_.Split(lines_.Line());
                const int bone = SmdTextToInteger(fields_[0]);
                if (entries < bone) {
                    PadFrame(frame, std::min<std::int64_t>(bone, expected) - entries);
                    entries = bone;
                }
                const TXyz position{Real(1), Real(2), Real(3)};
                if (entries < expected) frame.PositionList.Append(position);
                const TXyz rotation{Real(4), Real(5), Real(6)};
                if (entries < expected) frame.RotationList.Append(rotation);
                ++entries;
            }
            if (entries < expected) PadFrame(frame, expected - entries);
            if (entries > expected)
                throw EAssertionFailed("Invalid number of bones in frame " +
                                       std::to_string(skeleton.StoredFrames.Count()));
        }
    }

    static void PadFrame(TSkeletonFrame& frame, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            frame.PositionList.Append(TXyz{});
            frame.RotationList.Append(TXyz{});
        }
    }

    void AddAnimation(TActor& actor, int framesBefore) {
        TActorAnimation& animation = actor.Animations().AppendAnimation();
        const std::string& source = file_.SourceName;
        animation.Name = source.substr(0, source.find('.'));
        animation.SetReference(TActorAnimationReference::aarSkeleton);
        animation.SetStartFrame(framesBefore);
        animation.SetEndFrame(owner_.Skeleton().StoredFrames.Count() - 1);
    }

    void ReadTriangles() {
        // The indexes answer exactly as the linear searches of the mesh object would.
        TSkinnedVertexIndex vertices(*mesh_);
        TVectorListIndex texCoords(mesh_->TextureCoords);
        TFGVertexNormalTexIndexList* group = nullptr;
        for (; lines_.Line() != "end"; lines_.Next()) {
            const std::string_view material = lines_.Line();
            if (group == nullptr || group->GroupMaterialName != material) {
                group = &mesh_->FaceGroupList.Add<TFGVertexNormalTexIndexList>();
                group->PrimitiveMode = TFaceGroupMeshPrimitive::pmTriangles;
                group->GroupMaterialName = std::string(material);
                EnsureTextureMaterial(group->GroupMaterialName);
            }
            // Three corner lines follow, whatever they hold.
            for (int k = 0; k < 3; ++k) {
                lines_.Next();
                ReadCorner(lines_.Line(), *group, vertices, texCoords);
            }
        }
    }

    // Lists that grow a few items at a time would copy themselves over and over: the reader
    // doubles the room of those it fills whenever they are full, so each item is copied
    // about once however long the text.
    template <class List>
    static void MakeRoomForOneMore(List& list) {
        if (list.Count() == list.Capacity()) list.Reserve(std::max(2 * list.Capacity(), 64));
    }

    void ReadCorner(std::string_view line, TFGVertexNormalTexIndexList& group, TSkinnedVertexIndex& vertices,
                    TVectorListIndex& texCoords) {
        MakeRoomForOneMore(mesh_->VertexPositions);
        MakeRoomForOneMore(mesh_->VertexNormals);
        MakeRoomForOneMore(mesh_->TextureCoords);
        MakeRoomForOneMore(group.VertexIndexList);
        MakeRoomForOneMore(group.NormalIndexList);
        MakeRoomForOneMore(group.TexCoordIndexList);
        int vertex, texCoord;
        if (TSmdCorner corner; ReadPlainCorner(line, lines_.BytesEnd(), corner)) {
            // The common line, all of it read at once: nothing in it can fail.
            const float* v = corner.Values;
            vertex = vertices.FindOrAdd(corner.Bone, TXyz{v[0], v[1], v[2]}, TXyz{v[3], v[4], v[5]});
            texCoord = texCoords.FindOrAppend(TXyz{v[6], v[7], 0.0f});
        } else {
            fields_.Split(line);
            // Fields are read in the order of the text: links, position, normal, texture point.
            if (fields_.Count() >= 12) {
                const int links = SmdTextToInteger(fields_[9]);
                links_.clear();
                for (int i = 0; i < links; ++i)
                    links_.push_back({SmdTextToInteger(fields_[10 + 2 * i]), Real(11 + 2 * i)});
                const TXyz position = Position();
                vertex = vertices.FindOrAdd(links_, position, Normal());
            } else {
                const int bone = SmdTextToInteger(fields_[0]);
                const TXyz position = Position();
                vertex = vertices.FindOrAdd(bone, position, Normal());
            }
            texCoord = texCoords.FindOrAppend(TXyz{Real(7), Real(8), 0.0f});  // braces: left to right
        }
        group.AddCorner(vertex, vertex, texCoord);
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

    float Real(int field) const { return SmdTextToReal(fields_[field]); }
    TXyz Position() const { return {Real(1), Real(2), Real(3)}; }
    TXyz Normal() const { return {Real(4), Real(5), Real(6)}; }

    TSMDVectorFile& file_;
    TBaseMesh& owner_;
    TSmdText text_;
    TSmdLineCursor lines_{text_.View()};
    TSmdFieldList fields_;
    TVertexBoneWeightDynArray links_;
    TSkeletonMeshObject* mesh_ = nullptr;
};

}  // namespace

void TSMDVectorFile::ReadFromStream(TStream& stream) { TSmdReader(*this, stream).Read(); }

}  // namespace kzmv
