// Reading SMD texts: the figure's model and animation into one actor, and the rules of
// frames, names, corner forms, groups and materials on small texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/materials.h"
#include "tests/model_files/smd_test_support.h"

namespace kzmv {
namespace {

using namespace smd_test;

// Registers the model file formats before every test, since each test loads an .smd text.
class SmdReadModel : public ::testing::Test {
protected:
    void SetUp() override { RegisterModelFileFormats(); }
};

// Node numbers of the bones directly under the root bone list, in list order; deeper bones are not
// visited.
std::vector<int> TopLevelNodeIds(TBaseMesh& mesh) {
    std::vector<int> ids;
    const TSkeletonRootBoneList& roots = mesh.Skeleton().RootBoneList;
    for (int i = 0; i < roots.Count(); ++i) ids.push_back(roots.BoneAt(i)->NodeId);
    return ids;
}

// Loads the figure model and then appends its walk animation, checking that the append adds a
// frame and an animation but leaves the bones, the mesh object, the materials and the active frame
// as they were.
TEST_F(SmdReadModel, FigureModelThenAnimationIntoOneActor) {
    TMaterialLibrary library;
    library.SetTexturePaths(FigureTextureFolder);
    TActor actor;
    actor.SetMaterialLibrary(&library);
    int frameChanges = 0;
    // Counts frame-change events over both the load and the append.
    actor.OnFrameChanged = [&](TActor&) { ++frameChanges; };

    LoadText(actor, "belmori.smd", ReadFileText(FigureModel));

    TSkeleton& skeleton = actor.Skeleton();
    EXPECT_EQ(skeleton.RootBoneList.CountBones(), 28);  // 27 bones and the list itself
    // The figure has two top-level nodes, 0 and 1; every other bone hangs below one of them.
    EXPECT_EQ(TopLevelNodeIds(actor), (std::vector<int>{0, 1}));
    const TSkeletonBone* neck = skeleton.RootBoneList.FindBoneByNodeId(26);
    ASSERT_NE(neck, nullptr);
    EXPECT_EQ(neck->Name, "neck_tt");
    EXPECT_EQ(static_cast<TSkeletonBone*>(neck->Parent)->NodeId, 25);
    ASSERT_EQ(skeleton.StoredFrames.Count(), 1);
    const TSkeletonFrame& frame0 = *skeleton.StoredFrames.FrameAt(0);
    // Frame names join the file name and the text's time line.
    EXPECT_EQ(frame0.Name, "belmori.smd time 0");
    ASSERT_EQ(frame0.PositionList.Count(), 28);
    ASSERT_EQ(frame0.RotationList.Count(), 28);
    EXPECT_EQ(frame0.PositionList[3].x, 70.0f);
    EXPECT_EQ(frame0.RotationList[0].x, 1.570796f);
    // Entry 27 lies past the last node number 26, so it is zero padding up to CountBones.
    EXPECT_EQ(Xyz(frame0.PositionList[27]), Xyz(TXyz{0, 0, 0}));
    EXPECT_EQ(Xyz(frame0.RotationList[27]), Xyz(TXyz{0, 0, 0}));

    ASSERT_EQ(actor.MeshObjects().Count(), 1);
    TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    EXPECT_EQ(mesh.DrawMode, TMeshObjectMode::dmFaceGroups);
    EXPECT_EQ(mesh.VertexPositions.Count(), 2163);
    EXPECT_EQ(mesh.VertexNormals.Count(), 2163);
    // Texture coordinates are shared apart from the vertices, so their count differs from the 2163
    // vertices.
    EXPECT_EQ(mesh.TextureCoords.Count(), 1076);
    // One group for each change of material in the text; bami102.bmp comes back after bami101.bmp
    // and so gets a second group.
    const std::vector<std::pair<std::string, int>> runs{
        {"bami102.bmp", 109}, {"bami101.bmp", 528}, {"bami102.bmp", 109}, {"bami106.bmp", 100},
        {"bami105.bmp", 604}, {"bami103.bmp", 126}, {"bami104.bmp", 458}};
    ASSERT_EQ(mesh.FaceGroupList.Count(), 7);
    for (int g = 0; g < 7; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(Group(mesh, g).GroupMaterialName, runs[g].first);
        EXPECT_EQ(Group(mesh, g).PrimitiveMode, TFaceGroupMeshPrimitive::pmTriangles);
        EXPECT_EQ(TriangleCount(mesh, g), runs[g].second);
    }
    EXPECT_EQ(mesh.BindSpaceMeshCount() > 0, true);

    // Picture sizes from the bitmap file sizes: 54 header bytes and 3 bytes a pixel.
    const std::vector<std::pair<std::string, int>> materials{{"bami102.bmp", 64},  {"bami101.bmp", 128},
                                                             {"bami106.bmp", 32},  {"bami105.bmp", 256},
                                                             {"bami103.bmp", 128}, {"bami104.bmp", 64}};
    // Six materials for seven groups: the two bami102.bmp runs share one library entry, and
    // entries follow the order of first use.
    ASSERT_EQ(library.Materials.Count(), 6);
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(materials[m].first);
        EXPECT_EQ(library.Materials[m].Name(), materials[m].first);
        EXPECT_EQ(library.Materials[m].Material.Texture.Image().Width, materials[m].second);
        EXPECT_EQ(library.Materials[m].Material.Texture.ImageClassName, "TPersistentImage");
    }

    ASSERT_EQ(actor.Animations().Count(), 1);
    // Named after the file name up to its first '.', the animation covers the single stored frame
    // 0.
    EXPECT_EQ(actor.Animations().Item(0).Name, "belmori");
    EXPECT_EQ(actor.Animations().Item(0).StartFrame(), 0);
    EXPECT_EQ(actor.Animations().Item(0).EndFrame(), 0);
    // Loading the model sets an active frame holding frame 0's values.
    ASSERT_TRUE(skeleton.HasActiveFrame());
    EXPECT_EQ(skeleton.ActiveFrame().PositionList[3].x, 70.0f);

    // A mark in the active frame shows that the append leaves it alone.
    TSkeletonFrame* active = &skeleton.ActiveFrame();
    // Changed after the load; reading this value back later shows that the append did not touch or
    // replace the active frame.
    active->RotationList[19] = TXyz{0.5f, 0, 0};
    AppendText(actor, "walkhm.smd", ReadFileText(FigureAnimation));

    EXPECT_EQ(skeleton.RootBoneList.CountBones(), 28);
    EXPECT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(library.Materials.Count(), 6);
    ASSERT_EQ(skeleton.StoredFrames.Count(), 2);
    const TSkeletonFrame& frame1 = *skeleton.StoredFrames.FrameAt(1);
    EXPECT_EQ(frame1.Name, "walkhm.smd time 0");
    ASSERT_EQ(frame1.PositionList.Count(), 28);
    for (int e = 0; e < 28; ++e) {
        // The walk's single frame holds the same values as the figure's frame 0, entry by entry.
        EXPECT_EQ(Xyz(frame1.PositionList[e]), Xyz(frame0.PositionList[e])) << e;
        EXPECT_EQ(Xyz(frame1.RotationList[e]), Xyz(frame0.RotationList[e])) << e;
    }
    ASSERT_EQ(actor.Animations().Count(), 2);
    const TActorAnimation& walk = actor.Animations().Item(1);
    EXPECT_EQ(walk.Name, "walkhm");
    // The appended frame is stored at index 1, after the model's frame, so the walk spans frame 1
    // only.
    EXPECT_EQ(walk.StartFrame(), 1);
    EXPECT_EQ(walk.EndFrame(), 1);
    for (int a = 0; a < 2; ++a)
        EXPECT_EQ(actor.Animations().Item(a).Reference(), TActorAnimationReference::aarSkeleton);
    // The same frame object is still active and still carries the mark, so the append made no new
    // pose.
    EXPECT_EQ(&skeleton.ActiveFrame(), active);
    EXPECT_EQ(skeleton.ActiveFrame().RotationList[19].x, 0.5f);
    EXPECT_EQ(actor.StartFrame(), 0);
    // These reads do not set the actor's own frame range: its end stays at -1 while each animation
    // carries its own range.
    EXPECT_EQ(actor.EndFrame(), -1);
    EXPECT_EQ(actor.CurrentFrame(), 0);
    // Two frame-change events over the load and the append together.
    EXPECT_EQ(frameChanges, 2);
}

// An animation text on an empty actor fails before it adds any bone, frame or animation.
TEST_F(SmdReadModel, FigureAnimationAloneFails) {
    TActor actor;
    const auto [errorClass, message] = ErrorOf([&] { LoadText(actor, "walkhm.smd", ReadFileText(FigureAnimation)); });
    EXPECT_EQ(errorClass, "Exception");
    EXPECT_EQ(message, "SMD is an animation, load model SMD first.");
    EXPECT_EQ(actor.Skeleton().RootBoneList.Count(), 0);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 0);
    EXPECT_EQ(actor.Animations().Count(), 0);
}

// Lines for bones 0, 1 and 5 out of six bones: entries 2 to 4 are zero padding before entry 5, and
// entry 6 pads the frame up to CountBones, seven entries.
TEST_F(SmdReadModel, FrameWithGapsIsPaddedWithZeroEntries) {
    TActor actor;
    LoadText(actor, "gaps.smd", ChainText(6, {"0 1 1 1 0 0 0", "1 2 2 2 0 0 0", "5 6 6 6 0.5 0 0"}));
    const TSkeletonFrame& frame = *actor.Skeleton().StoredFrames.FrameAt(0);
    ASSERT_EQ(frame.PositionList.Count(), 7);
    const std::vector<float> x{1, 2, 0, 0, 0, 6, 0};
    for (int e = 0; e < 7; ++e) {
        EXPECT_EQ(frame.PositionList[e].x, x[e]) << e;
        EXPECT_EQ(frame.RotationList[e].x, e == 5 ? 0.5f : 0.0f) << e;
    }
}

// With three bones, the bone line numbered 2 pads entries 0 and 1 with zeros and fills entry 2
// (x=3); bone 0 is then below the three entries held, so it is appended as entry 3 (x=1) and entry
// 0 stays zero.
TEST_F(SmdReadModel, BoneNumbersBelowTheCountAreAppendedInTextOrder) {
    TActor actor;
    LoadText(actor, "order.smd", ChainText(3, {"2 3 0 0 0 0 0", "0 1 0 0 0 0 0"}));
    const TSkeletonFrame& frame = *actor.Skeleton().StoredFrames.FrameAt(0);
    ASSERT_EQ(frame.PositionList.Count(), 4);
    const std::vector<float> x{0, 0, 3, 1};
    for (int e = 0; e < 4; ++e) EXPECT_EQ(frame.PositionList[e].x, x[e]) << e;
}

// A skeleton section that closes at once leaves no stored frame, yet the load still adds its
// animation.
TEST_F(SmdReadModel, SkeletonWithoutFramesStillGetsItsAnimation) {
    TActor actor;
    const std::string text = Lines({"version 1", "nodes", "0 \"a\" -1", "end", "skeleton", "end", "triangles", "end"});
    LoadText(actor, "dir.v2/still.smd", text);
    EXPECT_EQ(actor.Skeleton().StoredFrames.Count(), 0);
    ASSERT_EQ(actor.Animations().Count(), 1);
    // Cut at the first ".", even inside a folder name.
    EXPECT_EQ(actor.Animations().Item(0).Name, "dir");
}

// Node names may be quoted, with a doubled quote standing for one quote, and fields may be split
// by blanks, tabs or commas; an empty field between commas gives an empty name.
TEST_F(SmdReadModel, NodeNamesFollowTheQuotingAndCommaRules) {
    TActor actor;
    const std::string text =
        Lines({"version 1", "nodes", "0 \"left arm\" -1", "1 \"say \"\"hi\"\"\" 0", "2 , \"c,d\" , 1", "3,,2",
               "4\t\xC3\xBC\t3", "5 \"x\" 99", "end", "skeleton", "end", "triangles", "end"});
    LoadText(actor, "names.smd", text);
    struct Expected {
        int id;
        const char* name;
        int parent;  // -1: top level
    };
    // Node 5 names parent 99, which is no node here, and ends up top-level; the non-ASCII bytes of
    // node 4 are kept as they are.
    const std::vector<Expected> expected{{0, "left arm", -1}, {1, "say \"hi\"", 0}, {2, "c,d", 1},
                                         {3, "", 2},          {4, "\xC3\xBC", 3},   {5, "x", -1}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        TSkeletonBone* bone = actor.Skeleton().RootBoneList.FindBoneByNodeId(e.id);
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone->Name, e.name);
        // Top-level bones have the root bone list itself as their parent.
        if (e.parent < 0)
            EXPECT_EQ(bone->Parent, &actor.Skeleton().RootBoneList);
        else
            EXPECT_EQ(static_cast<TSkeletonBone*>(bone->Parent)->NodeId, e.parent);
    }
}

// The section name is matched in lower case only, so "TRIANGLES" and the corner lines after it add
// no face group and no vertex.
TEST_F(SmdReadModel, TrianglesInCapitalsMakeAModelWithoutTriangles) {
    TActor actor;
    const std::string text = kzmv::smd_test::Lines({"version 1", "nodes", "0 \"a\" -1", "end", "skeleton", "time 0",
                                                    "0 0 0 0 0 0 0", "end", "TRIANGLES", "a.bmp", "0 0 0 0 0 0 1 0 0",
                                                    "0 0 0 0 0 0 1 0 0", "0 0 0 0 0 0 1 0 0", "end"});
    LoadText(actor, "caps.smd", text);
    ASSERT_EQ(actor.MeshObjects().Count(), 1);
    EXPECT_EQ(SkinnedMesh(actor).FaceGroupList.Count(), 0);
    EXPECT_EQ(SkinnedMesh(actor).VertexPositions.Count(), 0);
    EXPECT_EQ(actor.Animations().Count(), 1);
    EXPECT_FALSE(actor.Skeleton().HasActiveFrame());  // no pose update without a triangle list
}

// Three corner lines: nine fields make a one-bone corner; ten or more make a linked corner, whose
// field 9 counts the bone and weight pairs that follow, and fields after the last pair are
// ignored.
TEST_F(SmdReadModel, CornerFormsOneBoneAndLinked) {
    TActor actor;
    // Field 0 of a linked corner is not read, so even a word there does no harm.
    const std::string triangles = Lines(
        {"a.bmp", "0 1 2 3 0 0 1 0.5 0.25", "word 4 5 6 0 1 0 0 1 1 1 1.0", "1 7 8 9 1 0 0 1 0 2 0 0.25 1 0.75 extra"});
    LoadText(actor, "forms.smd", TwoBoneModel(triangles));
    TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    ASSERT_EQ(mesh.VertexPositions.Count(), 3);
    // The widest corner has two links, so every vertex gets two influence slots.
    EXPECT_EQ(mesh.InfluencesPerVertex(), 2);
    EXPECT_EQ(mesh.BoneWeight(0, 0).NodeId, 0);
    EXPECT_EQ(mesh.BoneWeight(0, 0).Weight, 1.0f);
    EXPECT_EQ(mesh.BoneWeight(1, 0).NodeId, 1);
    EXPECT_EQ(mesh.BoneWeight(1, 0).Weight, 1.0f);
    EXPECT_EQ(mesh.BoneWeight(2, 0).NodeId, 0);
    EXPECT_EQ(mesh.BoneWeight(2, 0).Weight, 0.25f);
    EXPECT_EQ(mesh.BoneWeight(2, 1).NodeId, 1);
    EXPECT_EQ(mesh.BoneWeight(2, 1).Weight, 0.75f);
    EXPECT_EQ(Xyz(mesh.VertexPositions[1]), Xyz(TXyz{4, 5, 6}));
    EXPECT_EQ(Xyz(mesh.VertexNormals[2]), Xyz(TXyz{1, 0, 0}));
    ASSERT_EQ(mesh.TextureCoords.Count(), 3);
    EXPECT_EQ(Xyz(mesh.TextureCoords[0]), Xyz(TXyz{0.5f, 0.25f, 0}));  // v is not flipped
    EXPECT_EQ(Group(mesh, 0).VertexIndexList.Count(), 3);
    // The third corner's normal is the third normal stored.
    EXPECT_EQ(Group(mesh, 0).NormalIndexList[2], 2);
}

// The second triangle reuses vertices 0 and 1; its third corner differs from vertex 2 only by
// writing x as -0.0000 and becomes vertex 3. The third triangle's first corner differs from vertex
// 0 only in its bone and becomes vertex 4. Texture coordinates stay at three because they are
// matched on their own.
TEST_F(SmdReadModel, EqualCornersShareVerticesButNegativeZeroDoesNotMatchZero) {
    TActor actor;
    const std::string triangles = Lines({"a.bmp", "0 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 1 0", "0 0 1 0 0 0 1 0 1",
                                         "a.bmp", "0 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 1 0", "0 -0.0000 1 0 0 0 1 0 1",
                                         "a.bmp", "1 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 1 0", "0 0 1 0 0 0 1 0 1"});
    LoadText(actor, "share.smd", TwoBoneModel(triangles));
    TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    const TIntegerList& corners = Group(mesh, 0).VertexIndexList;
    const std::vector<int> expected{0, 1, 2, 0, 1, 3, 4, 1, 2};
    ASSERT_EQ(corners.Count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(corners[i], expected[i]) << i;
    EXPECT_EQ(mesh.TextureCoords.Count(), 3);
}

// Four one-triangle runs, bami102, bami101, bami101, bami102: the two equal neighbours merge,
// which gives three groups with two triangles in group 1, and the library gets one material per
// distinct name.
TEST_F(SmdReadModel, EveryChangeOfMaterialStartsAGroup) {
    TMaterialLibrary library;
    library.SetTexturePaths(FigureTextureFolder);
    TActor actor;
    actor.SetMaterialLibrary(&library);
    const std::string corners = Lines({"0 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 1 0", "0 0 1 0 0 0 1 0 1"});
    const std::string triangles = "bami102.bmp\r\n" + corners + "bami101.bmp\r\n" + corners + "bami101.bmp\r\n" +
                                  corners + "bami102.bmp\r\n" + corners;
    LoadText(actor, "runs.smd", TwoBoneModel(triangles));
    TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    ASSERT_EQ(mesh.FaceGroupList.Count(), 3);
    EXPECT_EQ(Group(mesh, 0).GroupMaterialName, "bami102.bmp");
    EXPECT_EQ(Group(mesh, 1).GroupMaterialName, "bami101.bmp");
    EXPECT_EQ(Group(mesh, 2).GroupMaterialName, "bami102.bmp");
    EXPECT_EQ(TriangleCount(mesh, 1), 2);
    ASSERT_EQ(library.Materials.Count(), 2);
    EXPECT_EQ(library.Materials[0].Name(), "bami102.bmp");
    EXPECT_EQ(library.Materials[1].Name(), "bami101.bmp");
}

// Texture names equal to null.bmp in any letter case give a material with an empty image that is
// not disabled, keep their name as written, and never raise OnTextureNeeded.
TEST_F(SmdReadModel, NullTextureMakesAMaterialWithoutReadingAFile) {
    TMaterialLibrary library;
    bool asked = false;
    library.OnTextureNeeded = [&](TMaterialLibrary&, std::string&) { asked = true; };
    TActor actor;
    actor.SetMaterialLibrary(&library);
    const std::string corners = Lines({"0 0 0 0 0 0 1 0 0", "0 1 0 0 0 0 1 1 0", "0 0 1 0 0 0 1 0 1"});
    LoadText(actor, "null.smd", TwoBoneModel("NuLL.BmP\r\n" + corners + "null.bmp\r\n" + corners));
    ASSERT_EQ(library.Materials.Count(), 2);
    EXPECT_EQ(library.Materials[0].Name(), "NuLL.BmP");
    EXPECT_EQ(library.Materials[1].Name(), "null.bmp");
    for (int m = 0; m < 2; ++m) {
        EXPECT_TRUE(library.Materials[m].Material.Texture.Image().Empty());
        EXPECT_FALSE(library.Materials[m].Material.Texture.Disabled);
    }
    EXPECT_FALSE(asked);
}

// Reading into a TBaseMesh that is not an actor still stores the frame and the mesh object.
TEST_F(SmdReadModel, BaseMeshGetsNoAnimation) {
    TBaseMesh mesh;
    LoadText(mesh, "plain.smd", TwoBoneModel(""));
    EXPECT_EQ(mesh.Skeleton().StoredFrames.Count(), 1);
    EXPECT_EQ(mesh.MeshObjects().Count(), 1);
}

}  // namespace
}  // namespace kzmv
