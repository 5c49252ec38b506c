// The registry of mesh export formats: a format found by its extension whatever the letter
// case, a new one taking its files, one of the same extension replacing the earlier, and the
// message for an extension without one naming those there are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/exceptions.h"
#include "mesh_export/mesh_export.h"

namespace kzmv {
namespace {

TPosedMesh OneTriangle() {
    TPosedMesh mesh;
    mesh.Vertices.resize(3);
    mesh.Materials.push_back({"skin", {}, {}});
    mesh.Groups.push_back({0, {0, 1, 2}});
    return mesh;
}

// A format of its own: the vertex count in the file, and a note beside it.
void WriteCount(const TPosedMesh& mesh, const std::string& file, std::vector<std::string>& written) {
    std::ofstream(file) << mesh.Vertices.size() << "\n";
    const std::string note = std::filesystem::path(file).replace_extension(".note").string();
    std::ofstream(note) << "three corners\n";
    written.push_back(note);
}
std::vector<std::string> CountCompanions(const TPosedMesh&, const std::string& file) {
    return {std::filesystem::path(file).replace_extension(".note").string()};
}

TEST(MeshExportFormats, FoundByExtensionAndAddedByRegistration) {
    RegisterMeshExportFormats();
    ASSERT_NE(MeshExportFormatOf("pose.GLB"), nullptr);
    EXPECT_EQ(MeshExportFormatOf("pose.GLB")->Extension, ".glb");
    EXPECT_EQ(MeshExportFormatOf("pose.count"), nullptr);
    EXPECT_EQ(MeshExportExtensionsText(), ".gltf, .glb or .obj");

    RegisterMeshExportFormat({".COUNT", WriteCount, CountCompanions});
    EXPECT_EQ(MeshExportExtensionsText(), ".gltf, .glb, .obj or .count");
    const std::string file = (std::filesystem::path(::testing::TempDir()) / "pose.count").string();
    const std::string note = (std::filesystem::path(::testing::TempDir()) / "pose.note").string();
    EXPECT_EQ(PosedMeshFiles(OneTriangle(), file), (std::vector<std::string>{file, note}));
    EXPECT_EQ(WritePosedMesh(OneTriangle(), file), (std::vector<std::string>{file, note}));
    std::ifstream written(file);
    int count = 0;
    written >> count;
    EXPECT_EQ(count, 3);

    // Registered again, the format replaces the earlier one of its extension.
    RegisterMeshExportFormat({".count", WriteCount, [](const TPosedMesh&, const std::string&) {
                                  return std::vector<std::string>{"elsewhere"};
                              }});
    EXPECT_EQ(PosedMeshFiles(OneTriangle(), file), (std::vector<std::string>{file, "elsewhere"}));
    EXPECT_EQ(MeshExportExtensionsText(), ".gltf, .glb, .obj or .count");

    try {
        WritePosedMesh(OneTriangle(), "pose.stl");
        ADD_FAILURE() << "no error";
    } catch (const EMeshExport& e) {
        EXPECT_EQ(e.Message(), "Unknown mesh file extension in \"pose.stl\" (.gltf, .glb, .obj or .count)");
    }
}

}  // namespace
}  // namespace kzmv
