#pragma once
// Small readers of the exported files, for the tests only: enough of glTF 2.0 (.gltf with its
// .bin, and .glb) and of Wavefront OBJ (with its .mtl) to get back what the exporter wrote.
// They check the structure they rely on with gtest assertions of their own.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace kzmv::export_test {

struct TReadMaterial {
    std::string Name;
    std::array<float, 4> Diffuse{};
    std::string Picture;                     // the file beside the mesh file, or "" (glTF: also "" when embedded)
    std::vector<unsigned char> EmbeddedPng;  // .glb only
};

struct TReadGroup {
    int Material = -1;
    std::vector<std::uint32_t> Corners;
};

struct TReadMesh {
    std::vector<std::array<float, 3>> Positions;
    std::vector<std::array<float, 3>> Normals;
    std::vector<std::array<float, 2>> TexCoords;  // as the file stores them
    std::vector<TReadGroup> Groups;
    std::vector<TReadMaterial> Materials;
    // glTF: the bounds the POSITION accessor declares.
    std::array<float, 3> DeclaredMin{}, DeclaredMax{};
};

// Each fills `mesh` and adds a failure for anything that does not read as expected.
void ReadGltf(const std::filesystem::path& file, TReadMesh& mesh);
void ReadGlb(const std::filesystem::path& file, TReadMesh& mesh);
void ReadObj(const std::filesystem::path& file, TReadMesh& mesh);

}  // namespace kzmv::export_test
