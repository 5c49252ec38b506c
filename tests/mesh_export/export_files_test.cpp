// The posed figure written by kzmv507-render --export and read back: glTF 2.0 as .gltf (with
// its .bin and pictures) and .glb, and Wavefront OBJ (with its .mtl and pictures). The files hold
// every vertex of the figure in the promised order at its scene position, six textured
// materials, and after a motor command differ from the start exactly at the vertices that the
// command's bones carry.
#include <QImage>

#include <cmath>
#include <fstream>

#include "model_files/model_formats.h"
#include "motion_files/motion_schedule.h"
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

    // The vertices where a viewer of the file shows them: OBJ's as they stand, glTF's skinned.
    std::vector<std::array<float, 3>> Shown(const std::string& file) {
        const TReadMesh mesh = Read(file);
        return fs::path(file).extension() == ".obj" ? mesh.Positions : ShownPositions(mesh);
    }

    TWindowlessFigure figure{DataFolder()};
};

// Skinning in doubles from the file's floats lands within float rounding of the figure's own
// vertices, some 45 units tall.
constexpr float SkinningRounding = 2e-4f;

void ExpectNear(const std::vector<std::array<float, 3>>& got, const std::vector<std::array<float, 3>>& want) {
    ASSERT_EQ(got.size(), want.size());
    float worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        for (std::size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(got[i][c] - want[i][c]));
    EXPECT_LE(worst, SkinningRounding);
}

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
        const bool obj = std::string(file) == "start.obj";
        const std::vector<std::array<float, 3>> shown = obj ? mesh.Positions : ShownPositions(mesh);
        if (obj)
            EXPECT_EQ(shown, expected.ScenePositions);
        else
            ExpectNear(shown, expected.ScenePositions);

        std::size_t corners = 0;
        for (const TReadGroup& group : mesh.Groups) {
            corners += group.Corners.size();
            for (std::uint32_t corner : group.Corners) ASSERT_LT(corner, mesh.Positions.size());
        }
        EXPECT_EQ(corners, 3 * expected.Triangles);
        for (const auto& n : mesh.Normals) EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1.0, 1e-5);

        // Upright in the scene, y up: from the feet at about -12 to the antenna at about 33.
        const auto bounds = [](const std::vector<std::array<float, 3>>& positions) {
            std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
            for (const auto& p : positions)
                for (std::size_t c = 0; c < 3; ++c) {
                    low[c] = std::min(low[c], p[c]);
                    high[c] = std::max(high[c], p[c]);
                }
            return std::pair(low, high);
        };
        const auto [low, high] = bounds(shown);
        EXPECT_NEAR(low[1], -12, 1.5);
        EXPECT_NEAR(high[1], 33, 1.5);
        EXPECT_LT(high[0] - low[0], high[1] - low[1]);
        if (!obj) {
            // The bounds of the positions the file holds (the bind pose the skin starts from).
            EXPECT_EQ(mesh.DeclaredMin, bounds(mesh.Positions).first);
            EXPECT_EQ(mesh.DeclaredMax, bounds(mesh.Positions).second);
        }

        // Six materials in order of first use, each with its picture.
        ASSERT_EQ(mesh.Materials.size(), 6u);
        for (std::size_t i = 0; i < mesh.Materials.size(); ++i) {
            const TReadMaterial& material = mesh.Materials[i];
            EXPECT_EQ(material.Name, expected.MaterialNames[i]);
            QImage picture;
            if (material.EmbeddedPng.empty()) {
                EXPECT_EQ(material.Picture, fs::path(file).stem().string() + "_" +
                                                fs::path(file).extension().string().substr(1) + "_" +
                                                std::to_string(i + 1) + ".png");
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
    EXPECT_EQ(gltf.Nodes.size(), glb.Nodes.size());
    ExpectNear(ShownPositions(gltf), obj.Positions);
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
    Export({"19", "127"}, "start.obj");
    ASSERT_EQ(Read("start.glb").Positions.size(), expected.Vertices.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int> bones;
        TSkeletonBone* bone = figure.Actor().Skeleton().LookupBone(c.bone);
        ASSERT_NE(bone, nullptr);
        CollectBones(*bone, bones);
        for (const char* file : {"posed.glb", "posed.obj"}) {
            SCOPED_TRACE(file);
            Export(c.commands, file);
            const std::vector<std::array<float, 3>> posed = Shown(file);
            const std::vector<std::array<float, 3>> start = Shown("start" + fs::path(file).extension().string());
            ASSERT_EQ(posed.size(), start.size());
            std::size_t moved = 0;
            for (std::size_t i = 0; i < posed.size(); ++i) {
                const bool carried = CarriedBy(figure.Actor(), expected.Vertices[i], bones);
                const bool differs = posed[i] != start[i];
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
        for (int i = 1; i <= 6; ++i)
            bytes.push_back(Bytes("out/figure_" + std::string(format) + "_" + std::to_string(i) + ".png"));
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

// glTF carries the skeleton: a node for each of the figure's 27 bones, in its tree, under the
// figure's placement; the mesh skinned to them. Posed by commands, the nodes take the pose, and
// a viewer's skinning gives the figure's own vertices.
TEST_F(ExportFilesTest, GltfCarriesTheSkeletonInThePoseGiven) {
    const std::vector<std::string> commands{"2", "230", "11", "40", "13", "200", "16", "137", "20", "90"};
    for (std::size_t i = 0; i < commands.size(); i += 2)
        figure.MotorCommand(std::stoi(commands[i]), std::stoi(commands[i + 1]));
    const TExpectedMesh expected = ExpectedMesh(figure.Actor());
    for (const char* file : {"posed.gltf", "posed.glb"}) {
        SCOPED_TRACE(file);
        Export(commands, file);
        const TReadMesh mesh = Read(file);
        ASSERT_EQ(mesh.Joints.size(), 27u);
        ASSERT_EQ(mesh.InverseBinds.size(), 27u);
        ASSERT_EQ(mesh.VertexJoints.size(), mesh.Positions.size());
        std::set<std::string> names;
        for (int joint : mesh.Joints) names.insert(mesh.Nodes[std::size_t(joint)].Name);
        EXPECT_EQ(names.size(), 27u);
        for (const char* bone : {"root", "neck_up_head", "rt_fr_down_leg", "lf_bk_leg_tt"})
            EXPECT_TRUE(names.count(bone)) << bone;
        for (std::size_t v = 0; v < mesh.VertexWeights.size(); ++v) {
            const auto& w = mesh.VertexWeights[v];
            ASSERT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-5) << "vertex " << v;
            for (auto joint : mesh.VertexJoints[v]) ASSERT_LT(joint, 27u);
        }
        ExpectNear(ShownPositions(mesh), expected.ScenePositions);
    }
}

// A motion becomes one animation named after its file. Sampled at a step's time as a viewer
// does, the nodes give the figure the window shows then: the commands, then every step sent
// until that time. Only what moves gets a channel, held from step to step.
TEST_F(ExportFilesTest, AMotionBecomesAnAnimationWhosePosesAreTheFiguresAtEachStep) {
    const std::string text = "rate 20\n0 2 127 11 127\n300 2 230 16 150\n650 11 40 20 100\n1000 2 60\n";
    std::ofstream(File("sway.motion")) << text;
    const std::vector<std::string> before{"13", "200"};
    for (const char* file : {"sway.gltf", "sway.glb"}) {
        SCOPED_TRACE(file);
        const auto run = Render({"13", "200", "--motion", "sway.motion", "--export", file});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        EXPECT_EQ(run.Errors, "");
        const TReadMesh mesh = Read(file);
        ASSERT_EQ(mesh.Animations.size(), 1u);
        const TReadAnimation& animation = mesh.Animations[0];
        EXPECT_EQ(animation.Name, "sway");
        std::set<std::string> moved;
        for (const TReadChannel& channel : animation.Channels) {
            EXPECT_EQ(channel.Interpolation, "STEP");
            moved.insert(mesh.Nodes[std::size_t(channel.Node)].Name + " " + channel.Path);
        }
        EXPECT_EQ(moved, (std::set<std::string>{"rt_fr_root rotation", "neck_up_head rotation", "root rotation",
                                                "placement translation"}));

        const TMotion motion = ParseMotion(text);
        const std::vector<TMotionStep> steps = MotionSteps(motion, PlaybackOf(motion));
        ASSERT_GT(steps.size(), 10u);
        for (const std::size_t k : {std::size_t(0), std::size_t(3), steps.size() / 2, steps.size() - 1}) {
            SCOPED_TRACE("step " + std::to_string(k));
            TWindowlessFigure posed(DataFolder());
            posed.MotorCommand(13, 200);
            for (std::size_t i = 0; i <= k; ++i)
                for (const TMotorSetting& setting : steps[i].Settings)
                    posed.MotorCommand(setting.Motor, setting.Setting);
            const float seconds = float(double(steps[k].At.count()) / 1e6);
            ExpectNear(ShownPositions(mesh, &animation, seconds), ExpectedMesh(posed.Actor()).ScenePositions);
        }
        // Without the animation the nodes hold the commands' pose.
        TWindowlessFigure start(DataFolder());
        start.MotorCommand(13, 200);
        ExpectNear(ShownPositions(mesh), ExpectedMesh(start.Actor()).ScenePositions);
    }
}

// A face that changes cannot be animated in glTF: the export keeps the motion's first face and
// says so once; the face's picture is that of the motion's start.
TEST_F(ExportFilesTest, AnAnimatedFaceIsToldOnceAndTheFirstFaceKept) {
    std::ofstream(File("blink.motion")) << "0 24 60\n200 24 127 2 200\n400 24 60\n600 24 127\n";
    const auto run = Render({"--motion", "blink.motion", "--export", "blink.gltf"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors,
              "kzmv507-render: warning: glTF cannot change the face: 'blink.gltf' keeps the motion's first face\n");
    Export({"24", "60"}, "closed.obj");
    std::set<std::string> gltfPictures, closedPictures;
    for (int i = 1; i <= 6; ++i) {
        gltfPictures.insert(Bytes("blink_gltf_" + std::to_string(i) + ".png"));
        closedPictures.insert(Bytes("closed_obj_" + std::to_string(i) + ".png"));
    }
    EXPECT_EQ(gltfPictures, closedPictures);
}

// --scale sets the figure's standing height in metres: glTF scales its world node, OBJ its
// vertices; both keep their shape.
TEST_F(ExportFilesTest, AScaleSetsTheFiguresHeightInMetres) {
    const auto height = [](const std::vector<std::array<float, 3>>& positions) {
        const auto [low, high] = std::minmax_element(positions.begin(), positions.end(),
                                                     [](const auto& a, const auto& b) { return a[1] < b[1]; });
        return (*high)[1] - (*low)[1];
    };
    for (const char* file : {"tall.glb", "tall.obj"}) {
        SCOPED_TRACE(file);
        const auto run = Render({"--scale", "1.8", "--export", file});
        ASSERT_EQ(run.ExitCode, 0) << run.Errors;
        const std::vector<std::array<float, 3>> shown = Shown(file);
        const std::vector<std::array<float, 3>> unscaled = ExpectedMesh(figure.Actor()).ScenePositions;
        // The figure stands in its start pose: its standing height, within the antenna's sway.
        EXPECT_NEAR(height(shown), 1.8, 0.05);
        const float factor = height(shown) / height(unscaled);
        for (std::size_t i = 0; i < shown.size(); i += 97)
            for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(shown[i][c], unscaled[i][c] * factor, 1e-5) << i;
    }
}

}  // namespace
}  // namespace kzmv::export_test
