// The reader over SMD texts written by other people and tools. Each text either loads, with
// the counts the reading rules give, or stops with the error the rules give. The expected
// values were worked out from each file's lines: its header, node list, frame blocks, the
// line after the skeleton section, its material runs and its corner lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/model_files/smd_test_support.h"

namespace kzmv {
namespace {

using namespace smd_test;
namespace fs = std::filesystem;

const fs::path SampleFolder = KZMV_SOURCE_DIR "/../shared/testdata/smd";

// What a text is read into: a fresh actor, or an actor that already holds a model (so an
// animation text is appended to it).
enum class Base { None, Figure, Terror };

struct Loaded {
    int bones;       // bones read (CountBones - 1)
    int frames;      // stored frames afterwards
    int entries;     // entries of the last stored frame
    int groups;      // face groups of the last mesh object
    int triangles;   // triangles of the last mesh object
    int vertices;    // deduplicated vertices of the last mesh object
    int texCoords;   // deduplicated texture coordinates of the last mesh object
    int influences;  // InfluencesPerVertex of the last mesh object
};

struct Case {
    const char* file;
    Base base;
    const char* errorClass;  // "none": the text loads
    const char* message;
    Loaded loaded;
};

constexpr const char* AnimationFirst = "SMD is an animation, load model SMD first.";

// Comment lines before "version 1" (files 11, 17, 18, 20) break the first rule. The
// animation texts alone have no mesh object to go with; appended to the 27-bone figure
// their frames are longer than its 28 entries, except the one-bone text 04. The walk (06)
// has the 47 bones of the terror model (05) and appends its 33 frames to it. File 07 ends
// with its "triangles" line; 19 has node lines where its corners should be ("4 "j_elbow_le" 3"
// has no field 3). In 13 the tab-separated corners have 12 fields, so they are linked corners
// (the third names bone 1, which the text does not have). In 12 the corners have 10 fields:
// one-bone corners. In 15 the node numbers 0, 1, 3 leave a gap: four entries.
const std::vector<Case> Cases = {
    {"01_gs_headcrab_reference.smd", Base::None, "none", "", {29, 1, 30, 5, 478, 330, 209, 1}},
    {"02_gs_w_grenade_hd_reference.smd", Base::None, "none", "", {1, 1, 2, 1, 400, 302, 192, 1}},
    {"03_gs_islave_crouch_anim.smd", Base::None, "Exception", AnimationFirst, {}},
    {"03_gs_islave_crouch_anim.smd", Base::Figure, "EAssertionFailed", "Invalid number of bones in frame 2", {}},
    {"04_gs_w_crossbow_onside_anim_tiny.smd", Base::None, "Exception", AnimationFirst, {}},
    {"04_gs_w_crossbow_onside_anim_tiny.smd", Base::Figure, "none", "", {27, 2, 28, 7, 2034, 2163, 1076, 1}},
    {"05_gs_terror_reference_crlf.smd", Base::None, "none", "", {47, 1, 48, 2, 1526, 845, 716, 1}},
    {"06_anim_bip01_walk_crlf.smd", Base::None, "Exception", AnimationFirst, {}},
    {"06_anim_bip01_walk_crlf.smd", Base::Terror, "none", "", {47, 34, 48, 2, 1526, 845, 716, 1}},
    {"07_odd_bones_only_open_triangles_crlf.smd", Base::None, "EStringListError", "List index out of bounds (77)", {}},
    {"08_big_gs_carol_utf8_names.smd", Base::None, "none", "", {146, 1, 147, 32, 13961, 10153, 5107, 1}},
    {"09_big_src_rio_futaba_arms_crlf.smd", Base::None, "none", "", {42, 1, 43, 2, 7290, 4105, 2060, 5}},
    {"10_src_survivor_physics_crlf.smd", Base::None, "none", "", {65, 1, 66, 1, 922, 497, 1, 1}},
    {"11_src_crowbar_gib_tail_crlf.smd", Base::None, "Exception", "SMD version 1 required", {}},
    {"12_src_blender_crate_zero_links.smd", Base::None, "none", "", {1, 1, 2, 1, 12, 30, 14, 1}},
    {"13_odd_handwritten_empty_tabs.smd", Base::None, "none", "", {1, 1, 2, 1, 1, 2, 3, 1}},
    {"14_src_creep_dmx_material_paths.smd", Base::None, "none", "", {35, 1, 36, 1, 1773, 892, 1158, 3}},
    {"15_big_src_bate_node_id_gap.smd", Base::None, "none", "", {3, 1, 4, 1, 4992, 2498, 1, 1}},
    {"16_anim_blender_jumpuphighend_crlf.smd", Base::None, "Exception", AnimationFirst, {}},
    {"16_anim_blender_jumpuphighend_crlf.smd",
     Base::Figure,
     "EAssertionFailed",
     "Invalid number of bones in frame 2",
     {}},
    {"17_anim_crowbar024_flagpole_idle.smd", Base::None, "Exception", "SMD version 1 required", {}},
    {"18_src_crowbar042_flagpole_phymodel.smd", Base::None, "Exception", "SMD version 1 required", {}},
    {"19_bad_spliced_barrel_rpd.smd", Base::None, "EStringListError", "List index out of bounds (3)", {}},
    {"20_anim_crowbar071_idle_crlf.smd", Base::None, "Exception", "SMD version 1 required", {}},
};

int TriangleTotal(TMeshObject& mesh) {
    int total = 0;
    for (int g = 0; g < mesh.FaceGroupList.Count(); ++g) total += TriangleCount(mesh, g);
    return total;
}

TEST(SmdSampleFiles, EachLoadsOrStopsWithTheRulesError) {
    if (!fs::is_directory(SampleFolder)) GTEST_SKIP() << "sample SMD folder " << SampleFolder << " is absent";
    RegisterModelFileFormats();
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.file) + (c.base == Base::None ? "" : " appended"));
        const fs::path path = SampleFolder / c.file;
        ASSERT_TRUE(fs::is_regular_file(path));
        // No material library: the texture files these texts name are not ours to read.
        TActor actor;
        if (c.base == Base::Figure) LoadText(actor, "belmori.smd", ReadFileText(FigureModel));
        if (c.base == Base::Terror)
            LoadText(actor, "05.smd", ReadFileText((SampleFolder / "05_gs_terror_reference_crlf.smd").string()));
        const int animationsBefore = actor.Animations().Count();
        const std::string text = ReadFileText(path.string());
        const auto [errorClass, message] = ErrorOf([&] {
            if (c.base == Base::None)
                LoadText(actor, c.file, text);
            else
                AppendText(actor, c.file, text);
        });
        EXPECT_EQ(errorClass, c.errorClass);
        EXPECT_EQ(message, c.message);
        if (std::string(c.errorClass) != "none") continue;

        const Loaded& e = c.loaded;
        TSkeleton& skeleton = actor.Skeleton();
        EXPECT_EQ(skeleton.RootBoneList.CountBones() - 1, e.bones);
        ASSERT_EQ(skeleton.StoredFrames.Count(), e.frames);
        EXPECT_EQ(skeleton.StoredFrames.FrameAt(e.frames - 1)->PositionList.Count(), e.entries);
        EXPECT_EQ(skeleton.StoredFrames.FrameAt(e.frames - 1)->RotationList.Count(), e.entries);
        ASSERT_EQ(actor.Animations().Count(), animationsBefore + 1);
        const TActorAnimation& animation = actor.Animations().Item(animationsBefore);
        EXPECT_EQ(animation.Name, std::string(c.file).substr(0, std::string(c.file).find('.')));
        EXPECT_EQ(animation.EndFrame(), e.frames - 1);
        TSkeletonMeshObject& mesh = SkinnedMesh(actor, actor.MeshObjects().Count() - 1);
        EXPECT_EQ(mesh.FaceGroupList.Count(), e.groups);
        EXPECT_EQ(TriangleTotal(mesh), e.triangles);
        EXPECT_EQ(mesh.VertexPositions.Count(), e.vertices);
        EXPECT_EQ(mesh.TextureCoords.Count(), e.texCoords);
        EXPECT_EQ(mesh.InfluencesPerVertex(), e.influences);
        EXPECT_EQ(mesh.BindSpaceMeshCount() > 0, true);
    }
}

}  // namespace
}  // namespace kzmv
