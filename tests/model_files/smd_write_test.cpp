// Writing SMD text: the exact lines, and the figure written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/model_files/smd_test_support.h"

namespace kzmv {
namespace {

using namespace smd_test;

class SmdWrite : public ::testing::Test {
protected:
    // Registers the model file formats before every test; the loads and saves below depend on
    // them.
    void SetUp() override { RegisterModelFileFormats(); }

    // Writes the mesh as "out.smd" into a memory stream and returns the whole text. The stream is
    // rewound first because writing leaves its position at the end.
    static std::string Saved(TBaseMesh& mesh) {
        TMemoryStream stream;
        mesh.SaveModelToStream("out.smd", stream);
        stream.Seek(0);
        return stream.ReadToEnd();
    }
};

TEST_F(SmdWrite, LinesOfASmallModel) {
    TActor actor;
    LoadText(actor, "small.smd",
             TwoBoneModel(Lines({"a.bmp", "0 1 2 3 0 0 1 0.5 0.25", "1 -0.00001 0 0 0 1 0 1 1",
                                 "0 0 0 0 0 0 1 0.123456 0 2 0 0.5 1 0.5"})));
    // The triangle block has one line per corner: parent bone, then position, normal and texture
    // coordinate at four decimals. So 0.123456 becomes 0.1235 and -0.00001 becomes -0.0000, and
    // the third corner's two links are not written. Frame entries carry six decimals.
    const std::string expected = Lines({
        "version 1",
        "nodes",
        "  0 \"root\"  -1",
        "  1 \"arm\"   0",
        "end",
        "skeleton",
        "time 0",
        "  0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000",
        "  1 1.000000 0.000000 0.000000 0.000000 0.000000 0.000000",
        "  2 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000",
        "end",
        "triangles",
        "a.bmp",
        "  0 1.0000 2.0000 3.0000 0.0000 0.0000 1.0000 0.5000 0.2500",
        "  1 -0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 1.0000 1.0000",
        "  0 0.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.1235 0.0000",
        "end",
    });
    EXPECT_EQ(Saved(actor), expected);
}

TEST_F(SmdWrite, EmptyMeshWritesOnlyTheNodeList) {
    TActor actor;
    // A mesh with nothing loaded still gets the version line and an empty node list, but no
    // skeleton or triangle block.
    EXPECT_EQ(Saved(actor), Lines({"version 1", "nodes", "end"}));
}

TEST_F(SmdWrite, FramesWithoutMeshObjectsHaveNoTriangleList) {
    TActor source;
    LoadText(source, "m.smd", TwoBoneModel(""));
    // Clearing the mesh objects leaves the bones and frames in place.
    source.MeshObjects().Clear();
    const std::string text = Saved(source);
    // The last 15 characters, "0.000000\r\nend\r\n", show the text ends on the skeleton's last
    // frame entry and its end line.
    EXPECT_EQ(text.substr(text.size() - 15), "0.000000\r\nend\r\n");
    EXPECT_EQ(text.find("triangles"), std::string::npos);
}

// Written values carry four decimals: a read-back value lies within half a unit of the last.
void ExpectNear4(const TXyz& a, const TXyz& b) {
    // Half a unit in the fourth decimal is the largest rounding error of writing; 1e-5 more leaves
    // room for float error when the text is read back.
    constexpr float tolerance = 0.5e-4f + 1e-5f;
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(SmdWrite, FigureWrittenAndReadBack) {
    TActor original;
    LoadText(original, "belmori.smd", ReadFileText(FigureModel));
    AppendText(original, "walkhm.smd", ReadFileText(FigureAnimation));
    TActor copy;
    LoadText(copy, "copy.smd", Saved(original));

    TSkeleton& a = original.Skeleton();
    TSkeleton& b = copy.Skeleton();
    ASSERT_EQ(b.RootBoneList.CountBones(), 28);
    // Ids 0 to 26 are compared by name and by parent. A bone at the top in one skeleton must be at
    // the top in the other, and any other bone must hang under the same node id.
    for (int id = 0; id < 27; ++id) {
        SCOPED_TRACE(id);
        TSkeletonBone* boneA = a.RootBoneList.FindBoneByNodeId(id);
        TSkeletonBone* boneB = b.RootBoneList.FindBoneByNodeId(id);
        ASSERT_NE(boneB, nullptr);
        EXPECT_EQ(boneB->Name, boneA->Name);
        const bool topA = boneA->Parent == &a.RootBoneList;
        const bool topB = boneB->Parent == &b.RootBoneList;
        ASSERT_EQ(topA, topB);
        if (!topA) {
            // Parent is cast to a bone only after the top-level check, because for top bones it is
            // the root list itself.
            EXPECT_EQ(static_cast<TSkeletonBone*>(boneB->Parent)->NodeId,
                      static_cast<TSkeletonBone*>(boneA->Parent)->NodeId);
        }
    }
    ASSERT_EQ(b.StoredFrames.Count(), 2);
    // The copy's frames are named after the file it was read from, followed by their time.
    EXPECT_EQ(b.StoredFrames.FrameAt(0)->Name, "copy.smd time 0");
    EXPECT_EQ(b.StoredFrames.FrameAt(1)->Name, "copy.smd time 1");
    for (int f = 0; f < 2; ++f) {
        ASSERT_EQ(b.StoredFrames.FrameAt(f)->PositionList.Count(), 28);
        for (int e = 0; e < 28; ++e) {
            ExpectNear4(b.StoredFrames.FrameAt(f)->PositionList[e], a.StoredFrames.FrameAt(f)->PositionList[e]);
            ExpectNear4(b.StoredFrames.FrameAt(f)->RotationList[e], a.StoredFrames.FrameAt(f)->RotationList[e]);
        }
    }
    TSkeletonMeshObject& meshA = SkinnedMesh(original);
    TSkeletonMeshObject& meshB = SkinnedMesh(copy);
    ASSERT_EQ(meshB.FaceGroupList.Count(), 7);
    for (int g = 0; g < 7; ++g) {
        SCOPED_TRACE(g);
        // Corners are matched through each group's index lists, because the copy may number its
        // positions, normals and texture coordinates differently from the original.
        TFGVertexNormalTexIndexList& groupA = Group(meshA, g);
        TFGVertexNormalTexIndexList& groupB = Group(meshB, g);
        EXPECT_EQ(groupB.GroupMaterialName, groupA.GroupMaterialName);
        ASSERT_EQ(groupB.VertexIndexList.Count(), groupA.VertexIndexList.Count());
        for (int i = 0; i < groupA.VertexIndexList.Count(); ++i) {
            const int va = groupA.VertexIndexList[i], vb = groupB.VertexIndexList[i];
            ExpectNear4(meshB.VertexPositions[vb], meshA.VertexPositions[va]);
            ExpectNear4(meshB.VertexNormals[groupB.NormalIndexList[i]], meshA.VertexNormals[groupA.NormalIndexList[i]]);
            ExpectNear4(meshB.TextureCoords[groupB.TexCoordIndexList[i]],
                        meshA.TextureCoords[groupA.TexCoordIndexList[i]]);
            // Only the node of the first weight is compared.
            EXPECT_EQ(meshB.BoneWeight(vb, 0).NodeId, meshA.BoneWeight(va, 0).NodeId);
        }
    }
}

TEST_F(SmdWrite, LinkedVerticesComeBackWithOneLink) {
    TActor original;
    LoadText(original, "linked.smd",
             TwoBoneModel(Lines({"a.bmp", "0 0 0 0 0 0 1 0 0 2 1 0.25 0 0.75", "0 1 0 0 0 0 1 1 0 1 0 1",
                                 "0 0 1 0 0 0 1 0 1 1 1 1"})));
    // In the input, the first corner carries two links, node 1 at 0.25 and node 0 at 0.75, so the
    // original holds two influences per vertex.
    ASSERT_EQ(SkinnedMesh(original).InfluencesPerVertex(), 2);
    TActor copy;
    LoadText(copy, "copy.smd", Saved(original));
    TSkeletonMeshObject& mesh = SkinnedMesh(copy);
    EXPECT_EQ(mesh.InfluencesPerVertex(), 1);
    ASSERT_EQ(mesh.WeightedVertexCount(), 3);
    // Vertex 0 comes back on node 1, the first of the first corner's links, rather than node 0,
    // which carried 0.75. The other vertices keep their single link, and every weight becomes 1.
    const int nodes[3] = {1, 0, 1};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(mesh.BoneWeight(v, 0).NodeId, nodes[v]) << v;
        EXPECT_EQ(mesh.BoneWeight(v, 0).Weight, 1.0f) << v;
    }
}

}  // namespace
}  // namespace kzmv
