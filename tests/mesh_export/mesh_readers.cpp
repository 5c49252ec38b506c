#include "tests/mesh_export/mesh_readers.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kzmv::export_test {
namespace {

std::vector<unsigned char> FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in.good()) << file;
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t Read32(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The elements of accessor `index`, as floats or as unsigned ints; checks type and count.
template <class T, std::size_t N>
std::vector<std::array<T, N>> Elements(const QJsonObject& document, const std::vector<unsigned char>& buffer, int index,
                                       int componentType) {
    const QJsonObject accessor = document["accessors"].toArray()[index].toObject();
    EXPECT_EQ(accessor["componentType"].toInt(), componentType);
    const QJsonObject view = document["bufferViews"].toArray()[accessor["bufferView"].toInt()].toObject();
    const std::size_t count = std::size_t(accessor["count"].toInteger());
    const std::size_t offset = std::size_t(view["byteOffset"].toInteger() + accessor["byteOffset"].toInteger());
    EXPECT_EQ(std::size_t(view["byteLength"].toInteger()), count * N * sizeof(T));
    std::vector<std::array<T, N>> elements(count);
    if (offset + count * N * sizeof(T) > buffer.size()) {
        ADD_FAILURE() << "accessor " << index << " reaches past the buffer";
        return {};
    }
    std::memcpy(elements.data(), buffer.data() + offset, count * N * sizeof(T));
    return elements;
}

void ReadDocument(const QJsonObject& document, const std::vector<unsigned char>& buffer, TReadMesh& mesh) {
    EXPECT_EQ(document["asset"].toObject()["version"].toString(), "2.0");
    EXPECT_EQ(std::size_t(document["buffers"].toArray()[0].toObject()["byteLength"].toInteger()), buffer.size());
    const QJsonArray primitives = document["meshes"].toArray()[0].toObject()["primitives"].toArray();
    EXPECT_GT(primitives.size(), 0);
    const QJsonObject attributes = primitives[0].toObject()["attributes"].toObject();
    mesh.Positions = Elements<float, 3>(document, buffer, attributes["POSITION"].toInt(), 5126);
    mesh.Normals = Elements<float, 3>(document, buffer, attributes["NORMAL"].toInt(), 5126);
    mesh.TexCoords = Elements<float, 2>(document, buffer, attributes["TEXCOORD_0"].toInt(), 5126);
    const QJsonObject positions = document["accessors"].toArray()[attributes["POSITION"].toInt()].toObject();
    for (int c = 0; c < 3; ++c) {
        mesh.DeclaredMin[std::size_t(c)] = float(positions["min"].toArray()[c].toDouble());
        mesh.DeclaredMax[std::size_t(c)] = float(positions["max"].toArray()[c].toDouble());
    }
    for (const QJsonValue& value : primitives) {
        const QJsonObject primitive = value.toObject();
        EXPECT_EQ(primitive["mode"].toInt(), 4);
        EXPECT_EQ(primitive["attributes"].toObject(), attributes) << "every primitive shares the vertices";
        TReadGroup group;
        group.Material = primitive["material"].toInt(-1);
        for (const auto& corner : Elements<std::uint32_t, 1>(document, buffer, primitive["indices"].toInt(), 5125))
            group.Corners.push_back(corner[0]);
        mesh.Groups.push_back(std::move(group));
    }
    const QJsonArray images = document["images"].toArray();
    const QJsonArray textures = document["textures"].toArray();
    for (const QJsonValue& value : document["materials"].toArray()) {
        const QJsonObject material = value.toObject();
        const QJsonObject pbr = material["pbrMetallicRoughness"].toObject();
        TReadMaterial read;
        read.Name = material["name"].toString().toStdString();
        for (int c = 0; c < 4; ++c)
            read.Diffuse[std::size_t(c)] = float(pbr["baseColorFactor"].toArray()[c].toDouble());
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

QJsonObject ParseJson(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

}  // namespace

void ReadGltf(const std::filesystem::path& file, TReadMesh& mesh) {
    const std::vector<unsigned char> text = FileBytes(file);
    const QJsonObject document =
        ParseJson(QByteArray(reinterpret_cast<const char*>(text.data()), qsizetype(text.size())));
    const std::string uri = document["buffers"].toArray()[0].toObject()["uri"].toString().toStdString();
    EXPECT_EQ(uri, file.stem().string() + ".bin");
    ReadDocument(document, FileBytes(file.parent_path() / uri), mesh);
}

void ReadGlb(const std::filesystem::path& file, TReadMesh& mesh) {
    const std::vector<unsigned char> bytes = FileBytes(file);
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(Read32(bytes, 0), 0x46546C67u) << "glTF";
    EXPECT_EQ(Read32(bytes, 4), 2u);
    EXPECT_EQ(Read32(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = Read32(bytes, 12);
    EXPECT_EQ(Read32(bytes, 16), 0x4E4F534Au) << "JSON";
    EXPECT_EQ(jsonLength % 4, 0u);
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
            current = int(found - materialNames.begin());
            if (found == materialNames.end()) materialNames.push_back(name);
            mesh.Groups.push_back({current, {}});
        } else if (keyword == "f") {
            ASSERT_FALSE(mesh.Groups.empty()) << "a face before any usemtl";
            for (int k = 0; k < 3; ++k) {
                std::string corner;
                fields >> corner;
                unsigned position = 0, texCoord = 0, normal = 0;
                ASSERT_EQ(std::sscanf(corner.c_str(), "%u/%u/%u", &position, &texCoord, &normal), 3) << line;
                EXPECT_TRUE(position == texCoord && texCoord == normal) << line;
                mesh.Groups.back().Corners.push_back(position - 1);
            }
            std::string extra;
            EXPECT_FALSE(fields >> extra) << "triangles only: " << line;
        }
    }
    EXPECT_EQ(materialFile, file.stem().string() + ".mtl");
    std::ifstream materials(file.parent_path() / materialFile);
    EXPECT_TRUE(materials.good());
    while (std::getline(materials, line)) {
        std::istringstream fields(line);
        std::string keyword;
        fields >> keyword;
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
