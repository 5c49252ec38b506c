// Loading, appending and saving through the format registry: extension rules, what each
// operation empties, textures of a model, and the scene's update hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "meshes/native_mesh_file.h"
#include "model_files/smd_vector_file.h"
#include "platform/scene/materials.h"
#include "tests/model_files/smd_test_support.h"

namespace kzmv {
namespace {

using namespace smd_test;
namespace fs = std::filesystem;

class ModelLoading : public ::testing::Test {
protected:
    // Registering in every SetUp means each test sees the formats no matter which tests ran before
    // it.
    void SetUp() override { RegisterModelFileFormats(); }
};

TEST_F(ModelLoading, RegistryHoldsNativeMeshThenSmd) {
    RegisterModelFileFormats();  // a second call adds nothing
    // Native mesh must sit at 0 and SMD at 1; the size check comes first so that reading
    // entries[1] stays in range.
    const auto& entries = ModelFormatRegistry().Entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].FileExtension, "nmesh");
    EXPECT_EQ(entries[0].FormatDescription, "Native Mesh");
    EXPECT_STREQ(entries[0].FormatClass.ClassName, "TNativeMeshVectorFile");
    EXPECT_EQ(entries[1].FileExtension, "smd");
    EXPECT_EQ(entries[1].FormatDescription, "Half-Life SMD files");
    EXPECT_STREQ(entries[1].FormatClass.ClassName, "TSMDVectorFile");
    EXPECT_EQ(entries[1].DescriptionStringId, 0);
}

// The extension is what follows the last dot of the final path part, compared without case:
// "dir.x/figure.nmesh" resolves by nmesh, while "dir.smd/belmori" and "figure." have an empty
// extension. The error message quotes the extension as written, such as "Obj", and builds its
// suggested unit name from it.
TEST_F(ModelLoading, FormatForFileName) {
    struct Case {
        const char* fileName;
        const char* className;  // nullptr: the name is refused
        const char* message;
    };
    const Case cases[] = {
        {"belmori.smd", "TSMDVectorFile", ""},
        {"BELMORI.SMD", "TSMDVectorFile", ""},
        {"dir.x/figure.nmesh", "TNativeMeshVectorFile", ""},
        {"belmori", nullptr,
         "Unknown file extension (), maybe you forgot to add the support unit to your uses? (File?)"},
        {"dir.smd/belmori", nullptr,
         "Unknown file extension (), maybe you forgot to add the support unit to your uses? (File?)"},
        {"figure.Obj", nullptr,
         "Unknown file extension (Obj), maybe you forgot to add the support unit to your uses? (FileOBJ?)"},
        {"figure.", nullptr,
         "Unknown file extension (), maybe you forgot to add the support unit to your uses? (File?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        if (c.className != nullptr) {
            EXPECT_STREQ(FormatClassForFileName(c.fileName).ClassName, c.className);
            continue;
        }
        // ErrorOf runs the call and yields the thrown error's class name and message, both
        // compared as strings here.
        const auto [errorClass, message] = ErrorOf([&] { FormatClassForFileName(c.fileName); });
        EXPECT_EQ(errorClass, "EInvalidVectorFile");
        EXPECT_EQ(message, c.message);
    }
    // An unknown extension gives a result that tests false, and lookup ignores case, so "SmD"
    // finds the SMD reader.
    EXPECT_FALSE(FindFormatByExtension("obj"));
    EXPECT_STREQ(FindFormatByExtension("SmD").ClassName, "TSMDVectorFile");
}

TEST_F(ModelLoading, LaterRegistrationHidesAnEarlierOne) {
    // The later registration wins even though "SMD" differs in case from the stored "smd".
    RegisterModelFormat("SMD", "stand-in", VectorFileClassOf<TNativeMeshVectorFile>());
    EXPECT_STREQ(FindFormatByExtension("smd").ClassName, "TNativeMeshVectorFile");
    // Registering the SMD reader again restores the usual lookup for the tests that follow.
    RegisterModelFormat("smd", "Half-Life SMD files", VectorFileClassOf<TSMDVectorFile>());
    EXPECT_STREQ(FindFormatByExtension("smd").ClassName, "TSMDVectorFile");
}

// The animation takes the file name without its extension, keeping its case, while the frame name
// keeps the whole name followed by " time 0".
TEST_F(ModelLoading, NameInCapitalsPicksTheReaderAndNamesTheAnimation) {
    TActor actor;
    LoadText(actor, "BELMORI.SMD", ReadFileText(FigureModel));
    ASSERT_EQ(actor.Animations().Count(), 1);
    EXPECT_EQ(actor.Animations().Item(0).Name, "BELMORI");
    EXPECT_EQ(actor.Skeleton().StoredFrames.FrameAt(0)->Name, "BELMORI.SMD time 0");
}

// With an empty name, load, append and save each return without reading or writing, so the counts
// from the first load stay.
TEST_F(ModelLoading, EmptyNameChangesNothing) {
    TActor actor;
    LoadText(actor, "m.smd", TwoBoneModel(""));
    LoadText(actor, "", "not even read");
    AppendText(actor, "", "not even read");
    TMemoryStream out;
    actor.SaveModelToStream("", out);
    EXPECT_EQ(out.Size(), 0);
    EXPECT_EQ(actor.Animations().Count(), 1);
    EXPECT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 1);
}

// An unknown extension throws on both paths, but only the load empties the actor first; after the
// failed load, animations, meshes, bones and frames are all zero.
TEST_F(ModelLoading, UnknownExtensionEmptiesOnLoadButNotOnAppend) {
    TActor actor;
    LoadText(actor, "m.smd", TwoBoneModel(""));
    const auto [appendClass, appendMessage] = ErrorOf([&] { AppendText(actor, "m.obj", TwoBoneModel("")); });
    EXPECT_EQ(appendClass, "EInvalidVectorFile");
    EXPECT_EQ(actor.Animations().Count(), 1);
    EXPECT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 1);

    const auto [loadClass, loadMessage] = ErrorOf([&] { LoadText(actor, "m.obj", TwoBoneModel("")); });
    EXPECT_EQ(loadClass, "EInvalidVectorFile");
    EXPECT_EQ(loadMessage,
              "Unknown file extension (obj), maybe you forgot to add the support unit to your uses? (FileOBJ?)");
    EXPECT_EQ(actor.Animations().Count(), 0);
    EXPECT_EQ(actor.MeshObjects().Count(), 0);
    EXPECT_EQ(actor.Skeleton().RootBoneList.Count(), 0);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 0);
}

// A missing file throws a plain Exception on both paths and leaves the first load in place, so
// unlike the unknown extension on load, nothing is emptied.
TEST_F(ModelLoading, MissingFileChangesNothing) {
    TActor actor;
    LoadText(actor, "m.smd", TwoBoneModel(""));
    // A pointer to a member function lets one loop body check both the load and the append.
    for (auto operation : {&TBaseMesh::LoadModelFromFile, &TBaseMesh::AppendModelFromFile}) {
        const auto [errorClass, message] = ErrorOf([&] { (actor.*operation)("x.smd"); });
        EXPECT_EQ(errorClass, "Exception");
        EXPECT_EQ(message, "File not found: \"x.smd\"");
        EXPECT_EQ(actor.Animations().Count(), 1);
        EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 1);
    }
}

// The round trip through a temporary file keeps all three bones and all three corners.
TEST_F(ModelLoading, SaveToFileAndLoadFromFile) {
    const fs::path file = fs::temp_directory_path() / "kzmv_model_loading_saved.smd";
    TActor original;
    LoadText(original, "m.smd",
             TwoBoneModel(Lines({"a.bmp", "0 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 1 0", "1 0 1 0 0 0 1 0 1"})));
    original.SaveModelToFile(file.string());
    TActor copy;
    copy.LoadModelFromFile(file.string());
    EXPECT_EQ(copy.Skeleton().RootBoneList.CountBones(), 3);
    EXPECT_EQ(SkinnedMesh(copy).VertexPositions.Count(), 3);
    fs::remove(file);
}

// The second load reuses the six materials already in the library, so no texture is asked for
// again and the library does not grow; mesh, frame and animation counts show that a load replaces
// rather than adds.
TEST_F(ModelLoading, LoadingTwiceReusesMaterialsAndReadsNoFile) {
    TMaterialLibrary library;
    library.SetTexturePaths(FigureTextureFolder);
    int filesAsked = 0;
    library.OnTextureNeeded = [&](TMaterialLibrary&, std::string&) { ++filesAsked; };
    TActor actor;
    actor.SetMaterialLibrary(&library);
    const std::string model = ReadFileText(FigureModel);
    LoadText(actor, "belmori.smd", model);
    EXPECT_EQ(filesAsked, 6);
    LoadText(actor, "belmori.smd", model);
    EXPECT_EQ(filesAsked, 6);
    EXPECT_EQ(library.Materials.Count(), 6);
    EXPECT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 1);
    EXPECT_EQ(actor.Animations().Count(), 1);
    EXPECT_EQ(SkinnedMesh(actor).FaceGroupList.Count(), 7);
}

// Each append adds one frame and one animation named after the file; the two appends get frames 1
// and 2, and each animation spans just its own frame.
TEST_F(ModelLoading, AppendingTwiceAddsTwoFramesAndTwoAnimations) {
    TActor actor;
    LoadText(actor, "belmori.smd", ReadFileText(FigureModel));
    const std::string animation = ReadFileText(FigureAnimation);
    AppendText(actor, "walkhm.smd", animation);
    AppendText(actor, "walkhm.smd", animation);
    ASSERT_EQ(actor.Skeleton().StoredFrames.Count(), 3);
    ASSERT_EQ(actor.Animations().Count(), 3);
    for (int a = 1; a <= 2; ++a) {
        EXPECT_EQ(actor.Animations().Item(a).Name, "walkhm");
        EXPECT_EQ(actor.Animations().Item(a).StartFrame(), a);
        EXPECT_EQ(actor.Animations().Item(a).EndFrame(), a);
    }
}

// Counts scene-change notices, so the test can see whether changes still reach the viewer.
struct ChangeCounter : TSceneViewerLink {
    int changes = 0;
    void SceneChanged() override { ++changes; }
};

// The "version 2" text makes the SMD read throw partway through the append; afterwards updates
// must not be held, and one SignalChange must reach the viewer exactly once.
TEST_F(ModelLoading, HoldIsReleasedAfterAFailedAppend) {
    TScene scene;
    ChangeCounter viewer;
    scene.AddViewer(viewer);
    TActor& actor = scene.Objects().AddChild(std::make_unique<TActor>());
    LoadText(actor, "m.smd", TwoBoneModel(""));
    EXPECT_FALSE(scene.UpdatesHeld());
    const int afterLoad = viewer.changes;
    EXPECT_THROW(AppendText(actor, "bad.smd", "version 2\r\n"), Exception);
    EXPECT_FALSE(scene.UpdatesHeld());
    const int afterFailure = viewer.changes;
    scene.SignalChange();
    EXPECT_EQ(viewer.changes, afterFailure + 1);
    EXPECT_GE(afterLoad, 1);
    // Locals are destroyed in reverse order, so the viewer goes before the scene; removing it
    // first leaves the scene no link to a destroyed object.
    scene.RemoveViewer(viewer);
}

// A folder holding the named figure textures copied from the data folder, and files with
// other contents.
class TextureFolder {
public:
    explicit TextureFolder(const std::string& name) : path_(fs::temp_directory_path() / name) {
        // A folder left over from an earlier run is removed first, because copy_file by default
        // fails when the target already exists.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    // The destructor still runs when an ASSERT returns early from the test, so the folder is
    // always deleted.
    ~TextureFolder() { fs::remove_all(path_); }
    void Copy(const std::string& texture) { fs::copy_file(fs::path(FigureTextureFolder) / texture, path_ / texture); }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // any load reads it.
    void Write(const std::string& file, const std::string& contents) { std::ofstream(path_ / file) << contents; }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

// The six textures the figure model names; the tests below copy all but one to make that one
// missing.
const char* const FigureTextures[] = {"bami101.bmp", "bami102.bmp", "bami103.bmp",
                                      "bami104.bmp", "bami105.bmp", "bami106.bmp"};

// With bami106 absent, the load throws ETexture at the third material it meets. Building stops
// there: four groups, the last one empty, and the later steps of the load do not happen, so there
// is no active frame, no bind-space mesh and no frame-changed call.
TEST_F(ModelLoading, MissingTextureEndsTheLoad) {
    TextureFolder folder("kzmv_textures_missing");
    for (const char* texture : FigureTextures)
        if (std::string(texture) != "bami106.bmp") folder.Copy(texture);
    TMaterialLibrary library;
    library.SetTexturePaths(folder.Path());
    TActor actor;
    actor.SetMaterialLibrary(&library);
    int frameChanges = 0;
    actor.OnFrameChanged = [&](TActor&) { ++frameChanges; };

    const auto [errorClass, message] = ErrorOf([&] { LoadText(actor, "belmori.smd", ReadFileText(FigureModel)); });
    EXPECT_EQ(errorClass, "ETexture");
    EXPECT_EQ(message, "Could not open file: bami106.bmp");
    // Materials up to the failing one, which stays without a picture.
    ASSERT_EQ(library.Materials.Count(), 3);
    EXPECT_EQ(library.Materials[2].Name(), "bami106.bmp");
    EXPECT_TRUE(library.Materials[2].Material.Texture.Image().Empty());
    EXPECT_FALSE(library.Materials[1].Material.Texture.Image().Empty());
    // Groups up to the failing one, which stays empty; no pose, no refresh.
    TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    ASSERT_EQ(mesh.FaceGroupList.Count(), 4);
    EXPECT_EQ(TriangleCount(mesh, 2), 109);
    EXPECT_EQ(Group(mesh, 3).VertexIndexList.Count(), 0);
    EXPECT_EQ(actor.Animations().Count(), 1);
    EXPECT_FALSE(actor.Skeleton().HasActiveFrame());
    EXPECT_EQ(mesh.BindSpaceMeshCount(), 0);
    EXPECT_EQ(frameChanges, 0);
}

// With skipping on, the missing file leaves only bami106's image empty and the load completes: all
// seven groups are built and a frame is active.
TEST_F(ModelLoading, MissingTextureSkippedOnRequest) {
    TextureFolder folder("kzmv_textures_skipped");
    for (const char* texture : FigureTextures)
        if (std::string(texture) != "bami106.bmp") folder.Copy(texture);
    TMaterialLibrary library;
    library.SetTexturePaths(folder.Path());
    TActor actor;
    actor.SetMaterialLibrary(&library);
    actor.SkipMissingTextures = true;
    LoadText(actor, "belmori.smd", ReadFileText(FigureModel));
    ASSERT_EQ(library.Materials.Count(), 6);
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(library.Materials[m].Material.Texture.Image().Empty(), library.Materials[m].Name() == "bami106.bmp")
            << library.Materials[m].Name();
    EXPECT_EQ(SkinnedMesh(actor).FaceGroupList.Count(), 7);
    EXPECT_TRUE(actor.Skeleton().HasActiveFrame());
}

// Skipping covers only absent files; a file that exists but is not a bitmap throws EInvalidGraphic
// at the first material, leaving one material and one group.
TEST_F(ModelLoading, TextureThatIsNotABitmapEndsTheLoadEvenWhenSkipping) {
    TextureFolder folder("kzmv_textures_invalid");
    folder.Write("bami102.bmp", "this is no bitmap");
    TMaterialLibrary library;
    library.SetTexturePaths(folder.Path());
    TActor actor;
    actor.SetMaterialLibrary(&library);
    actor.SkipMissingTextures = true;
    const auto [errorClass, message] = ErrorOf([&] { LoadText(actor, "belmori.smd", ReadFileText(FigureModel)); });
    EXPECT_EQ(errorClass, "EInvalidGraphic");
    EXPECT_EQ(message, "Bitmap image is not valid");
    EXPECT_EQ(library.Materials.Count(), 1);
    EXPECT_EQ(SkinnedMesh(actor).FaceGroupList.Count(), 1);
}

// The text is parsed whole before anything is built, and the building stops where the read
// would have: a texture that cannot be opened ends it at its group, before a fault further down
// the text; a fault before a group keeps its texture from being read at all.
TEST_F(ModelLoading, TheFirstFaultInTextOrderEndsTheRead) {
    TextureFolder folder("kzmv_textures_order");
    // Only bami101 is present, so "missing.bmp" cannot be opened, and "none.bmp" is never reached.
    folder.Copy("bami101.bmp");
    const std::string head =
        Lines({"version 1", "nodes", "0 \"a\" -1", "end", "skeleton", "time 0", "0 0 0 0 0 0 0", "end", "triangles"});
    const std::string corners = Lines({"0 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 0 0", "0 0 1 0 0 0 1 0 0"});
    struct Case {
        const char* name;
        std::string text;
        const char* errorClass;
        int materials;
    };
    // In the first text the missing texture comes before the faulty corner "x", so the texture
    // error wins and two materials exist; in the second, the faulty corner in bami101's group
    // comes first, so the conversion error wins and missing.bmp is never added.
    const Case cases[] = {
        {"a missing texture before a faulty corner",
         head + "bami101.bmp\r\n" + corners + "missing.bmp\r\n" + corners + Lines({"none.bmp", "x", "", ""}),
         "ETexture", 2},
        {"a faulty corner before a missing texture",
         head + "bami101.bmp\r\n" + Lines({"x", "", ""}) + "missing.bmp\r\n" + corners + "end\r\n", "EConvertError", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMaterialLibrary library;
        library.SetTexturePaths(folder.Path());
        TActor actor;
        actor.SetMaterialLibrary(&library);
        EXPECT_EQ(ErrorOf([&] { LoadText(actor, "order.smd", c.text); }).first, c.errorClass);
        EXPECT_EQ(library.Materials.Count(), c.materials);
        // In both cases material 0 has its picture, showing that bami101 was read before the fault
        // ended the load.
        EXPECT_FALSE(library.Materials[0].Material.Texture.Image().Empty()) << "read before the fault";
    }
}

}  // namespace
}  // namespace kzmv
