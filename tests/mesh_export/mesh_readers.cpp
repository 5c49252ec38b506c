/*
 * Reads exported glTF, GLB and OBJ files back into a TReadMesh, checking their layout with gtest
 * expectations along the way, and works out where a read glTF mesh shows its vertices. ReadGltf
 * and ReadGlb each check their container, parse the JSON and pass the document and its binary
 * buffer to ReadDocument. ReadDocument fills the shared vertex attributes, the index groups and
 * the materials, and calls ReadRig for the nodes, skin and animations; Elements copies every
 * accessor out of the buffer. ReadObj parses the text mesh and its .mtl and remaps group materials
 * to .mtl order. ShownPositions samples an animation at a time, builds world matrices from the
 * scene's top nodes down, and skins or places each position.
 */
#include "tests/mesh_export/mesh_readers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kzmv::export_test {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened is a non-fatal failure and gives
// an empty vector.
std::vector<unsigned char> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Host byte order, which matches GLB's little-endian fields on a little-endian machine; the caller
// must keep at + 4 within bytes.
std::uint32_t Read32(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The elements of accessor `index`, as floats or as unsigned ints; checks type and count.
template <class T, std::size_t N>
std::vector<std::array<T, N>> Elements(const QJsonObject& document, const std::vector<unsigned char>& buffer, int index,
                                       int componentType) {
    // The offset is the view's byteOffset plus the accessor's, a missing one reading as 0.
    // Elements must be tightly packed: the view's byteLength must equal count * N * sizeof(T), so
    // 10 positions of 3 floats need 120 bytes.
    const QJsonObject accessor = document["accessors"].toArray()[index].toObject();
    EXPECT_EQ(accessor["componentType"].toInt(), componentType);
    const QJsonObject view = document["bufferViews"].toArray()[accessor["bufferView"].toInt()].toObject();
    const std::size_t count = std::size_t(accessor["count"].toInteger());
    const std::size_t offset = std::size_t(view["byteOffset"].toInteger() + accessor["byteOffset"].toInteger());
    EXPECT_EQ(std::size_t(view["byteLength"].toInteger()), count * N * sizeof(T));
    std::vector<std::array<T, N>> elements(count);
    // An accessor reaching past the end of the buffer yields no elements at all rather than a
    // partial copy.
    if (offset + count * N * sizeof(T) > buffer.size()) {
        ADD_FAILURE() << "accessor " << index << " reaches past the buffer";
        return {};
    }
    std::memcpy(elements.data(), buffer.data() + offset, count * N * sizeof(T));
    return elements;
}

template <std::size_t N>
std::array<double, N> Numbers(const QJsonValue& value, std::array<double, N> fallback) {
    // A property that is absent keeps the fallback; a present array must hold N numbers, and any
    // entries it lacks keep their fallback values.
    if (value.isUndefined()) return fallback;
    const QJsonArray array = value.toArray();
    EXPECT_EQ(array.size(), qsizetype(N));
    for (std::size_t i = 0; i < N && i < std::size_t(array.size()); ++i) fallback[i] = array[qsizetype(i)].toDouble();
    return fallback;
}

void ReadRig(const QJsonObject& document, const std::vector<unsigned char>& buffer, const QJsonObject& attributes,
             TReadMesh& mesh) {
    for (const QJsonValue& value : document["nodes"].toArray()) {
        const QJsonObject node = value.toObject();
        // LocalMatrix rebuilds a node only from translation, rotation and scale, so a node given
        // as a matrix would be read wrongly.
        EXPECT_FALSE(node.contains("matrix")) << "nodes are written in parts";
        TReadNode read;
        read.Name = node["name"].toString().toStdString();
        // The TReadNode's own starting values serve as the defaults for parts the node leaves out.
        read.Translation = Numbers<3>(node["translation"], read.Translation);
        read.Rotation = Numbers<4>(node["rotation"], read.Rotation);
        read.Scale = Numbers<3>(node["scale"], read.Scale);
        for (const QJsonValue& child : node["children"].toArray()) read.Children.push_back(child.toInt());
        // -1 marks a node with no mesh or no skin, because toInt(-1) returns -1 when the key is
        // absent.
        read.Mesh = node["mesh"].toInt(-1);
        read.Skin = node["skin"].toInt(-1);
        mesh.Nodes.push_back(std::move(read));
    }
    // The top nodes of the scene that "scene" selects; a document without "scene" reads as scene
    // 0.
    for (const QJsonValue& node : document["scenes"].toArray()[document["scene"].toInt()].toObject()["nodes"].toArray())
        mesh.SceneNodes.push_back(node.toInt());
    const QJsonArray skins = document["skins"].toArray();
    // Without a skin, reading stops here: joints, inverse binds, vertex joints and weights, and
    // animations all stay empty.
    if (skins.isEmpty()) return;
    EXPECT_EQ(skins.size(), 1);
    const QJsonObject skin = skins[0].toObject();
    for (const QJsonValue& joint : skin["joints"].toArray()) mesh.Joints.push_back(joint.toInt());
    // One 16-float matrix per joint, column-major; JOINTS_0 and WEIGHTS_0 are taken from the first
    // primitive's attributes, which every primitive shares.
    mesh.InverseBinds = Elements<float, 16>(document, buffer, skin["inverseBindMatrices"].toInt(), 5126);
    mesh.VertexJoints = Elements<std::uint16_t, 4>(document, buffer, attributes["JOINTS_0"].toInt(), 5123);
    mesh.VertexWeights = Elements<float, 4>(document, buffer, attributes["WEIGHTS_0"].toInt(), 5126);
    for (const QJsonValue& value : document["animations"].toArray()) {
        const QJsonObject animation = value.toObject();
        TReadAnimation read;
        read.Name = animation["name"].toString().toStdString();
        const QJsonArray samplers = animation["samplers"].toArray();
        for (const QJsonValue& channelValue : animation["channels"].toArray()) {
            const QJsonObject channel = channelValue.toObject();
            const QJsonObject target = channel["target"].toObject();
            const QJsonObject sampler = samplers[channel["sampler"].toInt()].toObject();
            TReadChannel readChannel;
            readChannel.Node = target["node"].toInt();
            readChannel.Path = target["path"].toString().toStdString();
            // A sampler that gives no interpolation is read as LINEAR.
            readChannel.Interpolation = sampler["interpolation"].toString("LINEAR").toStdString();
            for (const auto& time : Elements<float, 1>(document, buffer, sampler["input"].toInt(), 5126))
                readChannel.Times.push_back(time[0]);
            // Rotation outputs are four-component quaternions; any other path has three
            // components, padded with a 0 fourth so every Values entry has the same shape.
            if (readChannel.Path == "rotation") {
                readChannel.Values = Elements<float, 4>(document, buffer, sampler["output"].toInt(), 5126);
            } else {
                for (const auto& v : Elements<float, 3>(document, buffer, sampler["output"].toInt(), 5126))
                    readChannel.Values.push_back({v[0], v[1], v[2], 0});
            }
            EXPECT_EQ(readChannel.Times.size(), readChannel.Values.size());
            read.Channels.push_back(std::move(readChannel));
        }
        mesh.Animations.push_back(std::move(read));
    }
}

void ReadDocument(const QJsonObject& document, const std::vector<unsigned char>& buffer, TReadMesh& mesh) {
    EXPECT_EQ(document["asset"].toObject()["version"].toString(), "2.0");
    // The first buffer's declared byteLength must equal the bytes handed in: the .bin file's size
    // for .gltf, or the length ReadGlb cuts from the BIN chunk for .glb.
    EXPECT_EQ(std::size_t(document["buffers"].toArray()[0].toObject()["byteLength"].toInteger()), buffer.size());
    // Only the first mesh is read, and its first primitive's attributes stand for the vertices of
    // every primitive.
    const QJsonArray primitives = document["meshes"].toArray()[0].toObject()["primitives"].toArray();
    EXPECT_GT(primitives.size(), 0);
    const QJsonObject attributes = primitives[0].toObject()["attributes"].toObject();
    mesh.Positions = Elements<float, 3>(document, buffer, attributes["POSITION"].toInt(), 5126);
    mesh.Normals = Elements<float, 3>(document, buffer, attributes["NORMAL"].toInt(), 5126);
    mesh.TexCoords = Elements<float, 2>(document, buffer, attributes["TEXCOORD_0"].toInt(), 5126);
    // The POSITION accessor's declared min and max are kept so that tests can compare them with
    // the positions themselves.
    const QJsonObject positions = document["accessors"].toArray()[attributes["POSITION"].toInt()].toObject();
    for (int c = 0; c < 3; ++c) {
        mesh.DeclaredMin[std::size_t(c)] = float(positions["min"].toArray()[c].toDouble());
        mesh.DeclaredMax[std::size_t(c)] = float(positions["max"].toArray()[c].toDouble());
    }
    for (const QJsonValue& value : primitives) {
        const QJsonObject primitive = value.toObject();
        EXPECT_EQ(primitive["mode"].toInt(), 4);
        // Every primitive must use the same attributes object, so groups differ only in their
        // indices and material, and each group's corners number the shared vertices.
        EXPECT_EQ(primitive["attributes"].toObject(), attributes) << "every primitive shares the vertices";
        TReadGroup group;
        group.Material = primitive["material"].toInt(-1);
        for (const auto& corner : Elements<std::uint32_t, 1>(document, buffer, primitive["indices"].toInt(), 5125))
            group.Corners.push_back(corner[0]);
        mesh.Groups.push_back(std::move(group));
    }
    ReadRig(document, buffer, attributes, mesh);
    const QJsonArray images = document["images"].toArray();
    const QJsonArray textures = document["textures"].toArray();
    for (const QJsonValue& value : document["materials"].toArray()) {
        const QJsonObject material = value.toObject();
        const QJsonObject pbr = material["pbrMetallicRoughness"].toObject();
        TReadMaterial read;
        read.Name = material["name"].toString().toStdString();
        for (int c = 0; c < 4; ++c)
            read.Diffuse[std::size_t(c)] = float(pbr["baseColorFactor"].toArray()[c].toDouble());
        // The base colour texture is followed from texture to image. An image with a uri is a
        // separate file and only its name is kept; one without a uri must be a PNG in a buffer
        // view, whose bytes are copied out.
        if (pbr.contains("baseColorTexture")) {
            const int texture = pbr["baseColorTexture"].toObject()["index"].toInt();
            const QJsonObject image = images[textures[texture].toObject()["source"].toInt()].toObject();
            if (image.contains("uri")) {
                read.Picture = image["uri"].toString().toStdString();
            } else {
                EXPECT_EQ(image["mimeType"].toString(), "image/png");
                const QJsonObject view = document["bufferViews"].toArray()[image["bufferView"].toInt()].toObject();
                const auto first = buffer.begin() + view["byteOffset"].toInteger();
                read.EmbeddedPng.assign(first, first + view["byteLength"].toInteger());
            }
        }
        mesh.Materials.push_back(std::move(read));
    }
}

// A parse error is recorded without stopping; the failed document's object() is empty, so later
// lookups fall back to their defaults.
QJsonObject ParseJson(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// Column-major 4x4 matrices, as glTF stores them, in doubles.
using TMatrix = std::array<double, 16>;

// Element c*4+r is row r of column c, so the product is a times b: Multiply(parent, local) applies
// local first and then parent.
TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
    TMatrix product{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                product[std::size_t(c * 4 + r)] += a[std::size_t(k * 4 + r)] * b[std::size_t(c * 4 + k)];
    return product;
}

// T * R * S of a node's parts.
TMatrix LocalMatrix(const std::array<double, 3>& t, const std::array<double, 4>& q, const std::array<double, 3>& s) {
    // Rotation matrix of the quaternion (x, y, z, w), which is taken to be unit length.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double rotation[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                                   {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                                   {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    TMatrix m{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[std::size_t(c * 4 + r)] = rotation[r][c] * s[std::size_t(c)];
    // Translation fills the fourth column, elements 12 to 14.
    m[12] = t[0];
    m[13] = t[1];
    m[14] = t[2];
    m[15] = 1;
    return m;
}

// A channel's value at `seconds`: before the first time the first value, after the last the
// last; between two, the earlier (STEP) or the blend (LINEAR: lerp, or nlerp for rotations,
// which is as near slerp as these tests need).
std::array<double, 4> Sample(const TReadChannel& channel, float seconds) {
    const std::size_t count = channel.Times.size();
    std::size_t i = 0;
    while (i + 1 < count && channel.Times[i + 1] <= seconds) ++i;
    std::array<double, 4> value{};
    for (int c = 0; c < 4; ++c) value[std::size_t(c)] = channel.Values[i][std::size_t(c)];
    // Blending needs LINEAR, a later key and seconds past key i; before the first time, or at and
    // after the last, the key's value is used as it stands. With times {0, 1, 2} at 1.5, f is (1.5
    // - 1) / (2 - 1) = 0.5.
    if (channel.Interpolation == "LINEAR" && i + 1 < count && seconds > channel.Times[i]) {
        const double f = (seconds - channel.Times[i]) / (channel.Times[i + 1] - channel.Times[i]);
        double length = 0;
        for (int c = 0; c < 4; ++c) {
            value[std::size_t(c)] += (channel.Values[i + 1][std::size_t(c)] - value[std::size_t(c)]) * f;
            length += value[std::size_t(c)] * value[std::size_t(c)];
        }
        // Only rotations are renormalised, making the lerp an nlerp; translations keep the plain
        // lerp, and their padded fourth component stays 0.
        if (channel.Path == "rotation")
            for (double& v : value) v /= std::sqrt(length);
    }
    return value;
}

}  // namespace

std::vector<std::array<float, 3>> ShownPositions(const TReadMesh& mesh, const TReadAnimation* animation,
                                                 float seconds) {
    // The nodes are copied so that sampled values override them without changing the mesh; only
    // rotation and translation channels are applied, and scale stays as written.
    std::vector<TReadNode> nodes = mesh.Nodes;
    if (animation != nullptr)
        for (const TReadChannel& channel : animation->Channels) {
            const std::array<double, 4> value = Sample(channel, seconds);
            TReadNode& node = nodes[std::size_t(channel.Node)];
            if (channel.Path == "rotation") node.Rotation = value;
            if (channel.Path == "translation") node.Translation = {value[0], value[1], value[2]};
        }
    // World matrices, from the scene's top nodes down.
    std::vector<TMatrix> world(nodes.size());
    // A stack of nodes paired with their parent's world matrix: each popped node's world is parent
    // * local, and its children are then pushed with that world.
    std::vector<std::pair<int, TMatrix>> pending;
    const TMatrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int top : mesh.SceneNodes) pending.push_back({top, identity});
    int meshNode = -1;
    while (!pending.empty()) {
        const auto [index, parent] = pending.back();
        pending.pop_back();
        const TReadNode& node = nodes[std::size_t(index)];
        world[std::size_t(index)] = Multiply(parent, LocalMatrix(node.Translation, node.Rotation, node.Scale));
        // The last node visited that shows mesh 0 is the mesh node, and it is skinned only if it
        // uses skin 0.
        if (node.Mesh == 0) meshNode = index;
        for (int child : node.Children) pending.push_back({child, world[std::size_t(index)]});
    }
    std::vector<std::array<float, 3>> shown;
    if (meshNode < 0) {
        ADD_FAILURE() << "no node shows the mesh";
        return shown;
    }
    const bool skinned = nodes[std::size_t(meshNode)].Skin == 0;
    std::vector<TMatrix> jointMatrices;
    for (std::size_t j = 0; j < mesh.Joints.size(); ++j) {
        TMatrix inverseBind;
        for (int k = 0; k < 16; ++k) inverseBind[std::size_t(k)] = mesh.InverseBinds[j][std::size_t(k)];
        // Joint matrix = the joint's world matrix times its inverse bind matrix, so a joint still
        // in its bind pose gives the identity.
        jointMatrices.push_back(Multiply(world[std::size_t(mesh.Joints[j])], inverseBind));
    }
    for (std::size_t v = 0; v < mesh.Positions.size(); ++v) {
        TMatrix m{};
        // A skinned vertex uses the weighted sum of its four joint matrices (weights 0.75 and 0.25
        // give 0.75 Ja + 0.25 Jb) and, as glTF requires, ignores the mesh node's own transform; an
        // unskinned vertex takes the mesh node's world matrix.
        if (skinned) {
            for (int k = 0; k < 4; ++k) {
                const double weight = mesh.VertexWeights[v][std::size_t(k)];
                const TMatrix& joint = jointMatrices[mesh.VertexJoints[v][std::size_t(k)]];
                for (int e = 0; e < 16; ++e) m[std::size_t(e)] += weight * joint[std::size_t(e)];
            }
        } else {
            m = world[std::size_t(meshNode)];
        }
        const auto& p = mesh.Positions[v];
        std::array<float, 3> out{};
        // Applies the column-major matrix to (x, y, z, 1): row r is m[r], m[4 + r], m[8 + r] and
        // m[12 + r].
        for (int r = 0; r < 3; ++r)
            out[std::size_t(r)] = float(m[std::size_t(r)] * p[0] + m[std::size_t(4 + r)] * p[1] +
                                        m[std::size_t(8 + r)] * p[2] + m[std::size_t(12 + r)]);
        shown.push_back(out);
    }
    return shown;
}

void ReadGltf(const std::filesystem::path& file, TReadMesh& mesh) {
    const std::vector<unsigned char> text = FileBytes(file);
    const QJsonObject document =
        ParseJson(QByteArray(reinterpret_cast<const char*>(text.data()), qsizetype(text.size())));
    const std::string uri = document["buffers"].toArray()[0].toObject()["uri"].toString().toStdString();
    // The buffer must sit beside the .gltf under the same stem, so pose.gltf needs pose.bin.
    EXPECT_EQ(uri, file.stem().string() + ".bin");
    ReadDocument(document, FileBytes(file.parent_path() / uri), mesh);
}

void ReadGlb(const std::filesystem::path& file, TReadMesh& mesh) {
    const std::vector<unsigned char> bytes = FileBytes(file);
    // 28 bytes is the least that holds the header fields read at 0, 4 and 8, the JSON chunk header
    // at 12 and 16, and a BIN chunk header directly after empty JSON.
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(Read32(bytes, 0), 0x46546C67u) << "glTF";
    EXPECT_EQ(Read32(bytes, 4), 2u);
    EXPECT_EQ(Read32(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = Read32(bytes, 12);
    EXPECT_EQ(Read32(bytes, 16), 0x4E4F534Au) << "JSON";
    EXPECT_EQ(jsonLength % 4, 0u);
    // The BIN chunk header comes right after the JSON data: a jsonLength of 1000 puts it at 1020,
    // with its data starting at 1028.
    const std::size_t bin = 20 + jsonLength;
    ASSERT_LE(bin + 8, bytes.size());
    const std::uint32_t binLength = Read32(bytes, bin);
    EXPECT_EQ(Read32(bytes, bin + 4), 0x004E4942u) << "BIN";
    EXPECT_EQ(bin + 8 + binLength, bytes.size());
    const QJsonObject document =
        ParseJson(QByteArray(reinterpret_cast<const char*>(bytes.data()) + 20, qsizetype(jsonLength)));
    EXPECT_FALSE(document["buffers"].toArray()[0].toObject().contains("uri"));
    // The buffer's own length may fall short of the chunk's, which is padded to four bytes.
    const std::size_t bufferLength = std::size_t(document["buffers"].toArray()[0].toObject()["byteLength"].toInteger());
    EXPECT_LE(bufferLength, binLength);
    // Only bufferLength bytes after the BIN header are handed on, leaving out the chunk's padding
    // so that ReadDocument's byteLength check holds.
    ReadDocument(
        document,
        std::vector<unsigned char>(bytes.begin() + long(bin) + 8, bytes.begin() + long(bin + 8 + bufferLength)), mesh);
}

void ReadObj(const std::filesystem::path& file, TReadMesh& mesh) {
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::string line, materialFile;
    std::vector<std::string> materialNames;
    int current = -1;
    // Positions, normals and texture coordinates are kept in file order; each usemtl opens a new
    // group, and the group's Material is the name's place in order of first use.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string keyword;
        fields >> keyword;
        if (keyword == "v" || keyword == "vn") {
            std::array<float, 3> v{};
            fields >> v[0] >> v[1] >> v[2];
            (keyword == "v" ? mesh.Positions : mesh.Normals).push_back(v);
        } else if (keyword == "vt") {
            std::array<float, 2> t{};
            fields >> t[0] >> t[1];
            mesh.TexCoords.push_back(t);
        } else if (keyword == "mtllib") {
            fields >> materialFile;
        } else if (keyword == "usemtl") {
            std::string name;
            fields >> name;
            const auto found = std::find(materialNames.begin(), materialNames.end(), name);
            // Computed before the push, so a new name gets the index it takes once appended, and a
            // repeated name opens another group with its earlier index.
            current = int(found - materialNames.begin());
            if (found == materialNames.end()) materialNames.push_back(name);
            mesh.Groups.push_back({current, {}});
        } else if (keyword == "f") {
            ASSERT_FALSE(mesh.Groups.empty()) << "a face before any usemtl";
            for (int k = 0; k < 3; ++k) {
                std::string corner;
                fields >> corner;
                unsigned position = 0, texCoord = 0, normal = 0;
                // Each corner must be position/texcoord/normal with all three equal, a single
                // index shared by the three, stored 0-based since OBJ counts from 1.
                ASSERT_EQ(std::sscanf(corner.c_str(), "%u/%u/%u", &position, &texCoord, &normal), 3) << line;
                EXPECT_TRUE(position == texCoord && texCoord == normal) << line;
                mesh.Groups.back().Corners.push_back(position - 1);
            }
            std::string extra;
            // A fourth corner on the line means a polygon larger than a triangle.
            EXPECT_FALSE(fields >> extra) << "triangles only: " << line;
        }
    }
    // The material library must be named after the .obj, so pose.obj needs pose.mtl.
    EXPECT_EQ(materialFile, file.stem().string() + ".mtl");
    std::ifstream materials(file.parent_path() / materialFile);
    EXPECT_TRUE(materials.good());
    while (std::getline(materials, line)) {
        std::istringstream fields(line);
        std::string keyword;
        fields >> keyword;
        // newmtl opens a material; Kd sets its RGB with alpha 1 and map_Kd its picture, and lines
        // before any newmtl are ignored.
        if (keyword == "newmtl") {
            mesh.Materials.emplace_back();
            fields >> mesh.Materials.back().Name;
        } else if (keyword == "Kd" && !mesh.Materials.empty()) {
            auto& d = mesh.Materials.back().Diffuse;
            fields >> d[0] >> d[1] >> d[2];
            d[3] = 1;
        } else if (keyword == "map_Kd" && !mesh.Materials.empty()) {
            fields >> mesh.Materials.back().Picture;
        }
    }
    // Groups name materials by their place in the .mtl.
    for (TReadGroup& group : mesh.Groups) {
        const std::string& name = materialNames[std::size_t(group.Material)];
        const auto found = std::find_if(mesh.Materials.begin(), mesh.Materials.end(),
                                        [&name](const TReadMaterial& m) { return m.Name == name; });
        EXPECT_NE(found, mesh.Materials.end()) << name;
        group.Material = int(found - mesh.Materials.begin());
    }
}

}  // namespace kzmv::export_test
