// The posed figure written by kzmv507-render --export and read back: glTF 2.0 as .gltf (with
// its .bin and pictures) and .glb, and Wavefront OBJ (with its .mtl and pictures). The files hold
// every vertex of the figure in the promised order at its scene position, six textured
// materials, and after a motor command differ from the start exactly at the vertices that the
// command's bones carry.
#include <QImage>

#include <cmath>

#include "model_files/model_formats.h"
#include "tests/mesh_export/export_test_support.h"
#include "tests/mesh_export/mesh_readers.h"
#include "tests/tools/kzmv507-render/render_test_support.h"

namespace kzmv::export_test {
namespace {

using render_test::RenderToolTest;
namespace fs = std::filesystem;

class ExportFilesTest : public RenderToolTest {
protected:
    static void SetUpTestSuite() { RegisterModelFileFormats(); }

    void Export(const std::vector<std::string>& commands, const std::string& file) {
        std::vector<std::string> arguments = commands;
        arguments.insert(arguments.end(), {"--export", file});
        const auto run = Render(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    }

    TReadMesh Read(const std::string& file) {
        TReadMesh mesh;
        const std::string extension = fs::path(file).extension().string();
        if (extension == ".gltf") ReadGltf(File(file), mesh);
        if (extension == ".glb") ReadGlb(File(file), mesh);
        if (extension == ".obj") ReadObj(File(file), mesh);
        return mesh;
    }

    TWindowlessFigure figure{DataFolder()};
};

TEST_F(ExportFilesTest, EveryFormatHoldsTheFigureAtItsScenePlaces) {
    const TExpectedMesh expected = ExpectedMesh(figure.Actor());
    ASSERT_GT(expected.Vertices.size(), 1000u);
    for (const char* file : {"start.gltf", "start.glb", "start.obj"}) {
        SCOPED_TRACE(file);
        Export({}, file);
        const TReadMesh mesh = Read(file);
        ASSERT_EQ(mesh.Positions.size(), expected.Vertices.size());
        ASSERT_EQ(mesh.Normals.size(), expected.Vertices.size());
        ASSERT_EQ(mesh.TexCoords.size(), expected.Vertices.size());
        EXPECT_EQ(mesh.Positions, expected.ScenePositions);

        std::size_t corners = 0;
        for (const TReadGroup& group : mesh.Groups) {
            corners += group.Corners.size();
            for (std::uint32_t corner : group.Corners) ASSERT_LT(corner, mesh.Positions.size());
        }
        EXPECT_EQ(corners, 3 * expected.Triangles);
        for (const auto& n : mesh.Normals) EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1.0, 1e-5);

        // Upright in the scene, y up: from the feet at about -12 to the antenna at about 33.
        std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (const auto& p : mesh.Positions)
            for (std::size_t c = 0; c < 3; ++c) {
                low[c] = std::min(low[c], p[c]);
                high[c] = std::max(high[c], p[c]);
            }
        EXPECT_NEAR(low[1], -12, 1.5);
        EXPECT_NEAR(high[1], 33, 1.5);
        EXPECT_LT(high[0] - low[0], high[1] - low[1]);
        if (std::string(file) != "start.obj") {
            EXPECT_EQ(mesh.DeclaredMin, low);
            EXPECT_EQ(mesh.DeclaredMax, high);
        }

        // Six materials in order of first use, each with its picture.
        ASSERT_EQ(mesh.Materials.size(), 6u);
        for (std::size_t i = 0; i < mesh.Materials.size(); ++i) {
            const TReadMaterial& material = mesh.Materials[i];
            EXPECT_EQ(material.Name, expected.MaterialNames[i]);
            QImage picture;
            if (material.EmbeddedPng.empty()) {
                EXPECT_EQ(material.Picture, fs::path(file).stem().string() + "_" + fs::path(file).extension().string().substr(1) +
                                                "_" + std::to_string(i + 1) + ".png");
                picture.load(QString::fromStdString(File(material.Picture).string()));
            } else {
                picture.loadFromData(material.EmbeddedPng.data(), qsizetype(material.EmbeddedPng.size()), "PNG");
            }
            const TTexture& texture = figure.MaterialLibrary().FindMaterialByName(material.Name)->Material.Texture;
            EXPECT_EQ(picture.width(), texture.Image().Width) << material.Name;
            EXPECT_EQ(picture.height(), texture.Image().Height) << material.Name;
        }
    }
}

TEST_F(ExportFilesTest, TheFormatsAgreeAndGltfTurnsTheTextureRows) {
    Export({"11", "160"}, "pose.gltf");
    Export({"11", "160"}, "pose.glb");
    Export({"11", "160"}, "pose.obj");
    const TReadMesh gltf = Read("pose.gltf"), glb = Read("pose.glb"), obj = Read("pose.obj");
    EXPECT_EQ(gltf.Positions, glb.Positions);
    EXPECT_EQ(gltf.Positions, obj.Positions);
    EXPECT_EQ(gltf.Normals, obj.Normals);
    ASSERT_EQ(gltf.TexCoords.size(), obj.TexCoords.size());
    for (std::size_t i = 0; i < obj.TexCoords.size(); ++i) {
        // glTF counts rows from the top of the picture, OBJ (as OpenGL) from the bottom.
        EXPECT_EQ(gltf.TexCoords[i][0], obj.TexCoords[i][0]);
        EXPECT_FLOAT_EQ(gltf.TexCoords[i][1], 1 - obj.TexCoords[i][1]);
    }
    ASSERT_EQ(gltf.Groups.size(), obj.Groups.size());
    for (std::size_t g = 0; g < gltf.Groups.size(); ++g) {
        EXPECT_EQ(gltf.Groups[g].Corners, obj.Groups[g].Corners);
        EXPECT_EQ(gltf.Groups[g].Corners, glb.Groups[g].Corners);
        EXPECT_EQ(gltf.Materials[std::size_t(gltf.Groups[g].Material)].Name,
                  obj.Materials[std::size_t(obj.Groups[g].Material)].Name);
    }
}

TEST_F(ExportFilesTest, APosedExportDiffersExactlyWhereTheMovedBonesAre) {
    struct Case {
        const char* name;
        std::vector<std::string> commands;
        int bone;  // the bone the motor turns; it carries every bone below it
    };
    const Case cases[] = {
        {"right shoulder (motor 2)", {"2", "230"}, 19},
        {"head (motor 11)", {"11", "40"}, 25},
        {"left lower leg (motor 13)", {"13", "200"}, 6},
    };
    const TExpectedMesh expected = ExpectedMesh(figure.Actor());
    // Every joint command carries the whole mesh from the bones again, and that rounds the
    // positions of the start (as read from the model) in their last bits. So the start pose to
    // hold a posed one against is the start after a joint command that changes nothing: the
    // figure's root turned to the 0 it already has. Bones that did not turn then give the same
    // bits again.
    Export({"19", "127"}, "start.glb");
    const TReadMesh start = Read("start.glb");
    ASSERT_EQ(start.Positions.size(), expected.Vertices.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> bones;
        TSkeletonBone* bone = figure.Actor().Skeleton().LookupBone(c.bone);
        ASSERT_NE(bone, nullptr);
        CollectBones(*bone, bones);
        for (const char* file : {"posed.glb", "posed.obj"}) {
            SCOPED_TRACE(file);
            Export(c.commands, file);
            const TReadMesh posed = Read(file);
            ASSERT_EQ(posed.Positions.size(), start.Positions.size());
            std::size_t moved = 0;
            for (std::size_t i = 0; i < posed.Positions.size(); ++i) {
                const bool carried = CarriedBy(figure.Actor(), expected.Vertices[i], bones);
                const bool differs = posed.Positions[i] != start.Positions[i];
                moved += differs ? 1 : 0;
                ASSERT_EQ(differs, carried) << "vertex " << i;
            }
            EXPECT_GT(moved, 100u);
        }
    }
}

TEST_F(ExportFilesTest, AMoveOfTheWholeFigureMovesEveryVertex) {
    Export({}, "start.obj");
    Export({"16", "137"}, "moved.obj");  // 20 units along x
    const TReadMesh start = Read("start.obj"), moved = Read("moved.obj");
    ASSERT_EQ(moved.Positions.size(), start.Positions.size());
    for (std::size_t i = 0; i < start.Positions.size(); ++i) {
        ASSERT_FLOAT_EQ(moved.Positions[i][0], start.Positions[i][0] + 20) << i;
        ASSERT_EQ(moved.Positions[i][1], start.Positions[i][1]) << i;
    }
}

// Two formats under one name keep their own pictures: a later export of another face leaves the
// first one's pictures as they were.
TEST_F(ExportFilesTest, OnlyTheNamedFileAndItsCompanionsAreWritten) {
    fs::create_directory(File("out"));
    Export({}, "out/figure.gltf");
    const auto pictures = [this](const char* format) {
        std::vector<std::string> bytes;
        for (int i = 1; i <= 6; ++i) bytes.push_back(Bytes("out/figure_" + std::string(format) + "_" + std::to_string(i) + ".png"));
        return bytes;
    };
    const std::vector<std::string> gltfPictures = pictures("gltf");
    Export({"24", "20"}, "out/figure.obj");  // happy eyes
    std::set<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
        if (entry.is_regular_file()) written.insert(fs::relative(entry.path(), folder_).string());
    std::set<std::string> expected{"out/figure.gltf", "out/figure.bin", "out/figure.obj", "out/figure.mtl"};
    for (int i = 1; i <= 6; ++i) {
        expected.insert("out/figure_gltf_" + std::to_string(i) + ".png");
        expected.insert("out/figure_obj_" + std::to_string(i) + ".png");
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(pictures("gltf"), gltfPictures);
    EXPECT_NE(pictures("obj"), gltfPictures);
}

}  // namespace
}  // namespace kzmv::export_test
