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

// A node of a glTF file, its transform in parts.
struct TReadNode {
    std::string Name;
    std::array<double, 3> Translation{0, 0, 0};
    std::array<double, 4> Rotation{0, 0, 0, 1};  // x, y, z, w
    std::array<double, 3> Scale{1, 1, 1};
    std::vector<int> Children;
    int Mesh = -1, Skin = -1;
};

// One channel of an animation: a node's rotation or translation at times.
struct TReadChannel {
    int Node = -1;
    std::string Path;  // "rotation" or "translation"
    std::string Interpolation;
    std::vector<float> Times;
    std::vector<std::array<float, 4>> Values;  // translations leave the fourth at 0
};

struct TReadAnimation {
    std::string Name;
    std::vector<TReadChannel> Channels;
};

struct TReadMesh {
    std::vector<std::array<float, 3>> Positions;
    std::vector<std::array<float, 3>> Normals;
    std::vector<std::array<float, 2>> TexCoords;  // as the file stores them
    std::vector<TReadGroup> Groups;
    std::vector<TReadMaterial> Materials;
    // glTF: the bounds the POSITION accessor declares.
    std::array<float, 3> DeclaredMin{}, DeclaredMax{};
    // glTF: the nodes, the scene's top nodes, the skin (its joints' nodes and inverse bind
    // matrices, column-major) and each vertex's joints and weights, and the animations.
    std::vector<TReadNode> Nodes;
    std::vector<int> SceneNodes;
    std::vector<int> Joints;
    std::vector<std::array<float, 16>> InverseBinds;
    std::vector<std::array<std::uint16_t, 4>> VertexJoints;
    std::vector<std::array<float, 4>> VertexWeights;
    std::vector<TReadAnimation> Animations;
};

// Each fills `mesh` and adds a failure for anything that does not read as expected.
void ReadGltf(const std::filesystem::path& file, TReadMesh& mesh);
void ReadGlb(const std::filesystem::path& file, TReadMesh& mesh);
void ReadObj(const std::filesystem::path& file, TReadMesh& mesh);

// Where a glTF viewer shows the vertices, worked out as the format defines it: with a skin, each
// vertex carried by its joints' world matrices times their inverse bind matrices, weighted;
// without one, by the mesh node's world matrix. The nodes stand in their own pose, or, with an
// animation, in its pose at `seconds` (its channels' step or linear values there).
std::vector<std::array<float, 3>> ShownPositions(const TReadMesh& mesh, const TReadAnimation* animation = nullptr,
                                                 float seconds = 0);

}  // namespace kzmv::export_test
