// glTF 2.0: one mesh, a primitive per group, its material and picture. A skinned mesh comes with
// its skeleton: a node for the figure's place in the scene, a node per bone below it in the
// skeleton's tree, a skin, and the animations of the rig; a mesh without one is a node of its
// own, posed. The binary data is one buffer: the vertices' attributes, each group's indices,
// the skin's matrices, the animations' keys, and in a .glb also the PNG pictures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/exceptions.h"
#include "mesh_export/export_files.h"
#include "mesh_export/json_text.h"
#include "platform/pictures/picture_files.h"

namespace kzmv::mesh_export {
namespace {

// Numbers fixed by the glTF 2.0 format.
constexpr std::int64_t ComponentFloat = 5126;
constexpr std::int64_t ComponentUnsignedInt = 5125;
constexpr std::int64_t ComponentUnsignedShort = 5123;
constexpr std::int64_t TargetArrayBuffer = 34962;
constexpr std::int64_t TargetElementArrayBuffer = 34963;
constexpr std::int64_t NoTarget = 0;
constexpr std::int64_t ModeTriangles = 4;
constexpr std::int64_t FilterLinear = 9729;
constexpr std::int64_t FilterLinearMipmapLinear = 9987;
constexpr std::int64_t WrapRepeat = 10497;
constexpr std::uint32_t GlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t GlbVersion = 2;
constexpr std::uint32_t ChunkJson = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t ChunkBin = 0x004E4942;   // "BIN\0"

std::string Int(std::int64_t value) { return JsonNumber(value); }

// The buffer as it is built, with its views and accessors.
class TBufferBuilder {
public:
    std::vector<std::string> Views;
    std::vector<std::string> Accessors;
    std::vector<std::byte> Bytes;

    // A view of `bytes`, started on a four-byte boundary; returns its number.
    std::int64_t AddView(std::span<const std::byte> bytes, std::int64_t target) {
        Bytes.resize((Bytes.size() + 3) / 4 * 4);
        TJsonObject view{{"buffer", "0"},
                         {"byteOffset", Int(std::int64_t(Bytes.size()))},
                         {"byteLength", Int(std::int64_t(bytes.size()))}};
        if (target != NoTarget) view.Add("target", Int(target));
        Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
        Views.push_back(view.Text());
        return std::int64_t(Views.size()) - 1;
    }

    // An accessor of `components` floats per element, with the bounds the format asks for on
    // positions and animation times. Floats that are no vertex attribute (matrices, animation
    // keys) have a view without a target.
    std::int64_t AddFloats(const std::vector<float>& values, int components, const char* type, bool bounds,
                           std::int64_t target = TargetArrayBuffer) {
        const std::int64_t view = AddView(std::as_bytes(std::span(values)), target);
        const std::int64_t count = std::int64_t(values.size()) / components;
        TJsonObject accessor{{"bufferView", Int(view)},
                             {"componentType", Int(ComponentFloat)},
                             {"count", Int(count)},
                             {"type", JsonString(type)}};
        if (bounds && count > 0) {
            std::vector<std::string> minimum, maximum;
            for (int c = 0; c < components; ++c) {
                float low = std::numeric_limits<float>::infinity(), high = -low;
                for (std::size_t i = std::size_t(c); i < values.size(); i += std::size_t(components)) {
                    low = std::min(low, values[i]);
                    high = std::max(high, values[i]);
                }
                minimum.push_back(JsonNumber(low));
                maximum.push_back(JsonNumber(high));
            }
            accessor.Add("min", JsonArray(minimum)).Add("max", JsonArray(maximum));
        }
        Accessors.push_back(accessor.Text());
        return std::int64_t(Accessors.size()) - 1;
    }

    // Four unsigned shorts per element (joint numbers).
    std::int64_t AddJoints(const std::vector<std::uint16_t>& joints) {
        const std::int64_t view = AddView(std::as_bytes(std::span(joints)), TargetArrayBuffer);
        Accessors.push_back(TJsonObject{{"bufferView", Int(view)},
                                        {"componentType", Int(ComponentUnsignedShort)},
                                        {"count", Int(std::int64_t(joints.size()) / 4)},
                                        {"type", JsonString("VEC4")}}
                                .Text());
        return std::int64_t(Accessors.size()) - 1;
    }

    std::int64_t AddIndices(const std::vector<std::uint32_t>& indices) {
        const std::int64_t view = AddView(std::as_bytes(std::span(indices)), TargetElementArrayBuffer);
        Accessors.push_back(TJsonObject{{"bufferView", Int(view)},
                                        {"componentType", Int(ComponentUnsignedInt)},
                                        {"count", Int(std::int64_t(indices.size()))},
                                        {"type", JsonString("SCALAR")}}
                                .Text());
        return std::int64_t(Accessors.size()) - 1;
    }
};

std::string ColourArray(const TColor4& colour) {
    return JsonArray({JsonNumber(colour[0]), JsonNumber(colour[1]), JsonNumber(colour[2]), JsonNumber(colour[3])});
}

// The vertices' attributes: posed, or in the bind pose with their bones and weights.
std::string Vertices(const TPosedMesh& mesh, TBufferBuilder& buffer) {
    std::vector<float> positions, normals, texCoords, weights;
    std::vector<std::uint16_t> joints;
    for (std::size_t i = 0; i < mesh.Vertices.size(); ++i) {
        const TExportVertex& v = mesh.Vertices[i];
        const TXyz& position = mesh.Rig ? mesh.Rig->Skin[i].BindPosition : v.Position;
        const TXyz& normal = mesh.Rig ? mesh.Rig->Skin[i].BindNormal : v.Normal;
        positions.insert(positions.end(), {position.x, position.y, position.z});
        normals.insert(normals.end(), {normal.x, normal.y, normal.z});
        // glTF puts the first row of a picture at v = 0, OpenGL its bottom row at t = 0.
        texCoords.insert(texCoords.end(), {v.S, 1 - v.T});
        if (mesh.Rig) {
            const TExportSkinVertex& skin = mesh.Rig->Skin[i];
            joints.insert(joints.end(), skin.Joints.begin(), skin.Joints.end());
            weights.insert(weights.end(), skin.Weights.begin(), skin.Weights.end());
        }
    }
    TJsonObject attributes{{"POSITION", Int(buffer.AddFloats(positions, 3, "VEC3", true))},
                           {"NORMAL", Int(buffer.AddFloats(normals, 3, "VEC3", false))},
                           {"TEXCOORD_0", Int(buffer.AddFloats(texCoords, 2, "VEC2", false))}};
    if (mesh.Rig)
        attributes.Add("JOINTS_0", Int(buffer.AddJoints(joints)))
            .Add("WEIGHTS_0", Int(buffer.AddFloats(weights, 4, "VEC4", false)));
    return attributes.Text();
}

std::string Vec3(const TXyz& v) { return JsonArray({JsonNumber(v.x), JsonNumber(v.y), JsonNumber(v.z)}); }
std::string Quaternion(const TQuatXyzw& q) {
    return JsonArray({JsonNumber(q.x), JsonNumber(q.y), JsonNumber(q.z), JsonNumber(q.w)});
}

// A bone's rotation is read back from matrices that every joint command multiplies anew, so a
// bone that does not turn still changes in its last bits; a channel is written for what turns or
// moves by more than that.
constexpr float TurnedComponent = 1e-5f;
constexpr float MovedDistance = 1e-4f;  // units of the scene, the figure some 45 tall

bool Turned(const TQuatXyzw& a, const TQuatXyzw& b) {
    return std::abs(a.x - b.x) > TurnedComponent || std::abs(a.y - b.y) > TurnedComponent ||
           std::abs(a.z - b.z) > TurnedComponent || std::abs(a.w - b.w) > TurnedComponent;
}

// Node numbers of a rigged file: the mesh, the world (the file's scale), the figure, its bones.
constexpr std::int64_t MeshNode = 0;
constexpr std::int64_t WorldNode = 1;
constexpr std::int64_t FigureNode = 2;
constexpr std::int64_t FirstBoneNode = 3;

// The nodes of a rigged file, the skin, and the animations.
struct TRigJson {
    std::vector<std::string> Nodes;
    std::string Skin;
    std::vector<std::string> Animations;
};

TRigJson RigJson(const TPosedMesh& mesh, const std::string& name, TBufferBuilder& buffer) {
    const TExportRig& rig = *mesh.Rig;
    TRigJson json;
    std::vector<std::vector<std::string>> children(rig.Bones.size());
    std::vector<std::string> topBones;
    for (std::size_t b = 0; b < rig.Bones.size(); ++b) {
        const std::string node = Int(FirstBoneNode + std::int64_t(b));
        (rig.Bones[b].Parent < 0 ? topBones : children[std::size_t(rig.Bones[b].Parent)]).push_back(node);
    }
    // The mesh's own node is at the top and unmoved: skinning places it by the bones alone.
    json.Nodes.push_back(TJsonObject{{"mesh", "0"}, {"skin", "0"}, {"name", name}}.Text());
    TJsonObject world{{"name", JsonString("kzmv507")}, {"children", JsonArray({Int(FigureNode)})}};
    if (mesh.WorldScale != 1) world.Add("scale", Vec3({mesh.WorldScale, mesh.WorldScale, mesh.WorldScale}));
    json.Nodes.push_back(world.Text());
    json.Nodes.push_back(TJsonObject{{"name", JsonString("placement")},
                                     {"translation", Vec3(rig.Pose.FigureTranslation)},
                                     {"rotation", Quaternion(rig.FigureRotation)},
                                     {"scale", Vec3(rig.FigureScale)},
                                     {"children", JsonArray(topBones)}}
                             .Text());
    std::vector<std::string> joints;
    std::vector<float> inverseBinds;
    for (std::size_t b = 0; b < rig.Bones.size(); ++b) {
        TJsonObject bone{{"name", JsonString(rig.Bones[b].Name)},
                         {"translation", Vec3(rig.Pose.BoneTranslations[b])},
                         {"rotation", Quaternion(rig.Pose.BoneRotations[b])}};
        if (!children[b].empty()) bone.Add("children", JsonArray(children[b]));
        json.Nodes.push_back(bone.Text());
        joints.push_back(Int(FirstBoneNode + std::int64_t(b)));
        // Row vectors' matrix rows are the column-major columns of glTF's.
        const TMat44& m = rig.Bones[b].InverseBind;
        for (int r = 0; r < 4; ++r) inverseBinds.insert(inverseBinds.end(), m.m[r], m.m[r] + 4);
    }
    json.Skin = TJsonObject{{"inverseBindMatrices", Int(buffer.AddFloats(inverseBinds, 16, "MAT4", false, NoTarget))},
                            {"joints", JsonArray(joints)},
                            {"skeleton", Int(WorldNode)}}
                    .Text();
    for (const TExportAnimation& animation : mesh.Animations) {
        std::vector<std::string> samplers, channels;
        const std::string input = Int(buffer.AddFloats(animation.Times, 1, "SCALAR", true, NoTarget));
        // A channel for each part that moves; the rest keeps the nodes' pose.
        const auto addChannel = [&](std::int64_t node, const char* path, const std::vector<float>& values,
                                    int components, const char* type) {
            samplers.push_back(TJsonObject{{"input", input},
                                           {"output", Int(buffer.AddFloats(values, components, type, false, NoTarget))},
                                           {"interpolation", JsonString("STEP")}}
                                   .Text());
            channels.push_back(
                TJsonObject{{"sampler", Int(std::int64_t(samplers.size()) - 1)},
                            {"target", TJsonObject{{"node", Int(node)}, {"path", JsonString(path)}}.Text()}}
                    .Text());
        };
        for (std::size_t b = 0; b < rig.Bones.size(); ++b) {
            std::vector<float> rotations;
            bool moves = false;
            for (const TRigPose& pose : animation.Poses) {
                const TQuatXyzw& q = pose.BoneRotations[b];
                rotations.insert(rotations.end(), {q.x, q.y, q.z, q.w});
                moves = moves || Turned(q, animation.Poses.front().BoneRotations[b]);
            }
            if (moves) addChannel(FirstBoneNode + std::int64_t(b), "rotation", rotations, 4, "VEC4");
        }
        std::vector<float> places;
        bool moves = false;
        for (const TRigPose& pose : animation.Poses) {
            const TXyz& t = pose.FigureTranslation;
            places.insert(places.end(), {t.x, t.y, t.z});
            moves = moves || Length(t - animation.Poses.front().FigureTranslation) > MovedDistance;
        }
        if (moves) addChannel(FigureNode, "translation", places, 3, "VEC3");
        if (channels.empty()) continue;  // a motion that moves nothing glTF can carry
        json.Animations.push_back(TJsonObject{
            {"name", JsonString(animation.Name)}, {"samplers", JsonArray(samplers)}, {"channels", JsonArray(channels)}}
                                      .Text());
    }
    return json;
}

std::vector<std::byte> GlbFile(const std::string& json, const std::vector<std::byte>& bin) {
    std::vector<std::byte> file;
    const auto append32 = [&file](std::uint32_t value) {
        std::byte bytes[4];
        std::memcpy(bytes, &value, 4);  // little-endian, as the format is and x86 stores it
        file.insert(file.end(), bytes, bytes + 4);
    };
    // Chunks are padded to four bytes: JSON with spaces, binary data with zeros.
    const std::size_t jsonLength = (json.size() + 3) / 4 * 4;
    const std::size_t binLength = (bin.size() + 3) / 4 * 4;
    append32(GlbMagic);
    append32(GlbVersion);
    append32(std::uint32_t(12 + 8 + jsonLength + 8 + binLength));
    append32(std::uint32_t(jsonLength));
    append32(ChunkJson);
    const auto* text = reinterpret_cast<const std::byte*>(json.data());
    file.insert(file.end(), text, text + json.size());
    file.resize(file.size() + jsonLength - json.size(), std::byte{' '});
    append32(std::uint32_t(binLength));
    append32(ChunkBin);
    file.insert(file.end(), bin.begin(), bin.end());
    file.resize(file.size() + binLength - bin.size(), std::byte{0});
    return file;
}

}  // namespace

void WriteGltf(const TPosedMesh& mesh, const std::string& fileName, bool binary, std::vector<std::string>& written) {
    if (mesh.Vertices.size() > std::numeric_limits<std::uint32_t>::max())
        throw EMeshExport("Too many vertices for a glTF file");
    TBufferBuilder buffer;
    const std::string attributes = Vertices(mesh, buffer);
    std::optional<TRigJson> rig;
    if (mesh.Rig) rig = RigJson(mesh, JsonString(mesh.Name), buffer);

    std::vector<std::string> primitives;
    for (const TExportGroup& group : mesh.Groups) {
        primitives.push_back(TJsonObject{
            {"attributes", attributes},
            {"indices", Int(buffer.AddIndices(group.Corners))},
            {"material", Int(group.Material)},
            {"mode",
             Int(ModeTriangles)}}.Text());
    }

    // Pictures: files beside a .gltf, views of the buffer in a .glb.
    std::vector<std::string> materials, textures, images;
    const std::vector<std::string> pictureFiles =
        binary ? std::vector<std::string>(mesh.Materials.size()) : WriteMaterialPictures(mesh, fileName, written);
    for (std::size_t i = 0; i < mesh.Materials.size(); ++i) {
        const TExportMaterial& material = mesh.Materials[i];
        // Lit like the window: the picture modulated by the diffuse colour, no metal, no shine.
        TJsonObject pbr{{"baseColorFactor", ColourArray(material.Colors.Diffuse)},
                        {"metallicFactor", "0"},
                        {"roughnessFactor", "1"}};
        if (!material.Texture.Empty()) {
            if (binary) {
                const std::vector<std::byte> png = EncodePicture(".png", material.Texture);
                images.push_back(
                    TJsonObject{{"bufferView", Int(buffer.AddView(png, 0))}, {"mimeType", JsonString("image/png")}}
                        .Text());
            } else {
                images.push_back(TJsonObject{{"uri", JsonString(BaseName(pictureFiles[i]))}}.Text());
            }
            textures.push_back(TJsonObject{{"sampler", "0"}, {"source", Int(std::int64_t(images.size()) - 1)}}.Text());
            pbr.Add("baseColorTexture", TJsonObject{{"index", Int(std::int64_t(textures.size()) - 1)}}.Text());
        }
        materials.push_back(
            TJsonObject{{"name", JsonString(material.Name)}, {"pbrMetallicRoughness", pbr.Text()}}.Text());
    }

    TJsonObject bufferObject{{"byteLength", Int(std::int64_t(buffer.Bytes.size()))}};
    if (!binary) {
        const std::string binFile = SiblingFile(fileName, ".bin");
        WriteWholeFile(binFile, buffer.Bytes);
        written.push_back(binFile);
        bufferObject.Add("uri", JsonString(BaseName(binFile)));
    }
    const std::string name = JsonString(mesh.Name);
    TJsonObject document{
        {"asset", TJsonObject{{"version", JsonString("2.0")}, {"generator", JsonString("kzmv507")}}.Text()},
        {"scene", "0"},
    };
    if (rig) {
        document.Add("scenes", JsonArray({TJsonObject{{"nodes", JsonArray({Int(MeshNode), Int(WorldNode)})}}.Text()}))
            .Add("nodes", JsonArray(rig->Nodes))
            .Add("skins", JsonArray({rig->Skin}));
        if (!rig->Animations.empty()) document.Add("animations", JsonArray(rig->Animations));
    } else {
        // A mesh without a skeleton stands posed in the world, scaled as asked.
        TJsonObject node{{"mesh", "0"}, {"name", name}};
        document.Add("scenes", JsonArray({TJsonObject{{"nodes", "[0]"}}.Text()}))
            .Add("nodes", JsonArray({node.Text()}));
    }
    document.Add("meshes", JsonArray({TJsonObject{{"name", name}, {"primitives", JsonArray(primitives)}}.Text()}))
        .Add("materials", JsonArray(materials))
        .Add("buffers", JsonArray({bufferObject.Text()}))
        .Add("bufferViews", JsonArray(buffer.Views))
        .Add("accessors", JsonArray(buffer.Accessors));
    if (!images.empty()) {
        document.Add("images", JsonArray(images))
            .Add("textures", JsonArray(textures))
            .Add("samplers", JsonArray({TJsonObject{{"magFilter", Int(FilterLinear)},
                                                    {"minFilter", Int(FilterLinearMipmapLinear)},
                                                    {"wrapS", Int(WrapRepeat)},
                                                    {"wrapT", Int(WrapRepeat)}}
                                            .Text()}));
    }
    const std::string json = document.Text() + "\n";
    if (binary)
        WriteWholeFile(fileName, GlbFile(json, buffer.Bytes));
    else
        WriteWholeFile(fileName, json);
}

}  // namespace kzmv::mesh_export
