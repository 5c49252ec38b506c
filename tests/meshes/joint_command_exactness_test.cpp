// Joint commands on the real figure, deformed the fast way (only the runs of vertices whose
// bone moved, with each vector kernel this processor runs), against a from-scratch deformation
// written out here with the plain formulas: every pose matrix, vertex and normal must agree
// bit for bit after every command.
//
//   figure (resources/belmori.smd)      reference, per command
//   ------------------------------      ----------------------------------------------------
//   HandleMotorCommand(motor, s)   vs.  local matrices from the active frame's lists, pose
//                                       matrices down the tree, every vertex through its
//                                       bone's pose; scalar products, one at a time
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/streams.h"
#include "figure/motor_channel/motor_channel.h"
#include "meshes/actor.h"
#include "meshes/skeleton_mesh_object.h"
#include "model_files/model_formats.h"
#include "tests/meshes/skinned_fixtures.h"

namespace kzmv {
namespace {

std::unique_ptr<TActor> LoadFigure() {
    RegisterModelFileFormats();
    TFileStream file(std::string(KZMV_SOURCE_DIR) + "/resources/belmori.smd", TFileMode::fmOpenRead);
    auto actor = std::make_unique<TActor>();
    actor->LoadModelFromStream("belmori.smd", file);
    return actor;
}

TSkeletonMeshObject& SkinnedMesh(TActor& actor) { return dynamic_cast<TSkeletonMeshObject&>(actor.MeshObjects()[0]); }

class TJointTargets final : public TMotorTargets {
public:
    explicit TJointTargets(TSkeleton& skeleton) : skeleton_(skeleton) {}
    TSkeleton* Skeleton() override { return &skeleton_; }
    void SetActorPosition(int, float) override {}
    std::int32_t& FaceBaseIndex() override { return face_; }
    std::int32_t& FaceStripIndex() override { return face_; }
    void ComposeFace(std::int32_t, std::int32_t) override {}

private:
    TSkeleton& skeleton_;
    std::int32_t face_ = 0;
};

// ---- the reference: the plain formulas, one scalar operation after another ----------------

TMat44 PlainProduct(const TMat44& a, const TMat44& b) {
    TMat44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = a.m[i][0] * b.m[0][j];
            sum = sum + a.m[i][1] * b.m[1][j];
            sum = sum + a.m[i][2] * b.m[2][j];
            r.m[i][j] = sum + a.m[i][3] * b.m[3][j];
        }
    return r;
}

// Rotation about x, then y, then z (a zero angle skips its factor), then the position.
TMat44 PlainLocalMatrix(const TXyz& position, const TXyz& rotation) {
    TMat44 m = rotation.x != 0 ? RotationAboutX(std::sin(rotation.x), std::cos(rotation.x)) : IdentityMatrix;
    if (rotation.y != 0) m = PlainProduct(m, RotationAboutY(std::sin(rotation.y), std::cos(rotation.y)));
    if (rotation.z != 0) m = PlainProduct(m, RotationAboutZ(std::sin(rotation.z), std::cos(rotation.z)));
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

// Pose matrices by NodeId, down the tree from the active frame's lists.
void PlainPoses(const TSkeletonBoneList& list, const TMat44& parentPose, const TSkeletonFrame& frame,
                std::vector<TMat44>& poses) {
    for (int i = 0; i < list.Count(); ++i) {
        const TSkeletonBone& bone = *list.BoneAt(i);
        const TMat44 local =
            PlainLocalMatrix(frame.PositionList.ItemAt(bone.NodeId), frame.RotationList.ItemAt(bone.NodeId));
        const TMat44 pose = PlainProduct(local, parentPose);
        poses[std::size_t(bone.NodeId)] = pose;
        PlainPoses(bone, pose, frame, poses);
    }
}

struct TDeformed {
    std::vector<TXyz> positions;
    std::vector<TXyz> normals;
};

TDeformed PlainDeformation(const TSkeletonMeshObject& mesh, const std::vector<TMat44>& poses) {
    const TBaseMeshObject& bind = mesh.BindSpaceMesh(0);
    TDeformed out;
    for (int i = 0; i < bind.VertexPositions.Count(); ++i) {
        TXyz position, normal;
        testing::PlainSkinnedVertex(poses[std::size_t(mesh.BoneWeight(i, 0).NodeId)], bind.VertexPositions[i],
                                    bind.VertexNormals[i], true, position, normal);
        out.positions.push_back(position);
        out.normals.push_back(normal);
    }
    return out;
}

bool SameBits(const TXyz& a, const TXyz& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every pose matrix, vertex and normal of the actor against the reference; the number of
// differing values (0 expected), with the first ones reported.
int CountDifferencesFromReference(TActor& actor) {
    TSkeleton& skeleton = actor.Skeleton();
    std::vector<TMat44> poses(std::size_t(skeleton.ActiveFrame().RotationList.Count()));
    PlainPoses(skeleton.RootBoneList, IdentityMatrix, skeleton.ActiveFrame(), poses);
    int differences = 0;
    for (int node = 0; node < skeleton.RootBoneList.CountBones() - 1; ++node)
        if (!BitEqualMatrices(skeleton.LookupBone(node)->PoseMatrix, poses[std::size_t(node)]) && ++differences <= 3)
            ADD_FAILURE() << "pose matrix of bone " << node;
    const TSkeletonMeshObject& mesh = SkinnedMesh(actor);
    const TDeformed expected = PlainDeformation(mesh, poses);
    EXPECT_EQ(mesh.VertexPositions.Count(), int(expected.positions.size()));
    for (std::size_t i = 0; i < expected.positions.size(); ++i) {
        if (!SameBits(mesh.VertexPositions[int(i)], expected.positions[i]) && ++differences <= 3)
            ADD_FAILURE() << "position of vertex " << i;
        if (!SameBits(mesh.VertexNormals[int(i)], expected.normals[i]) && ++differences <= 3)
            ADD_FAILURE() << "normal of vertex " << i;
    }
    return differences;
}

// ---- the cases ------------------------------------------------------------------------------

const std::int32_t JointMotors[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21};
// Both ends, the centre and its neighbours, the face-step ties, and settings beyond 0..255.
const std::int32_t Settings[] = {0, 1, 16, 47, 63, 90, 111, 126, 127, 128, 143, 175, 200, 239, 254, 255, -40, 300};

TEST(JointCommandExactness, EveryKernelMatchesTheFromScratchDeformationAfterEveryCommand) {
    for (const TSkinningKernel& kernel : SkinningKernelsOnThisMachine()) {
        SCOPED_TRACE(kernel.Name);
        const auto actor = LoadFigure();
        SkinnedMesh(*actor).UseSkinningKernel(kernel);
        TJointTargets targets(actor->Skeleton());
        int commands = 0;
        // Settings outermost: each command lands on a pose every other motor has shaped.
        for (const std::int32_t setting : Settings)
            for (const std::int32_t motor : JointMotors) {
                HandleMotorCommand(motor, setting, targets);
                ++commands;
                ASSERT_EQ(CountDifferencesFromReference(*actor), 0)
                    << "after command " << commands << ": motor " << motor << ", setting " << setting;
            }
    }
}

TEST(JointCommandExactness, ARepeatedCommandLeavesTheMeshAsItWas) {
    const auto actor = LoadFigure();
    TJointTargets targets(actor->Skeleton());
    HandleMotorCommand(2, 200, targets);
    const TSkeletonMeshObject& mesh = SkinnedMesh(*actor);
    const std::vector<TXyz> before(mesh.VertexPositions.begin(), mesh.VertexPositions.end());
    HandleMotorCommand(2, 200, targets);
    ASSERT_EQ(mesh.VertexPositions.Count(), int(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_TRUE(SameBits(mesh.VertexPositions[int(i)], before[i])) << i;
    EXPECT_EQ(CountDifferencesFromReference(*actor), 0);
}

// The deformation carries on from what it wrote last only while nobody else has written:
// values put into the vertex lists, or into a pose matrix, between two commands are replaced
// as a full deformation would replace them.
TEST(JointCommandExactness, WritesBetweenCommandsAreReplacedAsByAFullDeformation) {
    struct Case {
        const char* name;
        void (*meddle)(TActor&);
    };
    const Case cases[] = {
        {"junk in every position",
         [](TActor& a) {
             for (TXyz& p : SkinnedMesh(a).VertexPositions) p = {1e30f, -7, 0.5f};
         }},
        {"junk in one normal far from the bone that moves",
         [](TActor& a) {
             SkinnedMesh(a).VertexNormals[2000] = {9, 9, 9};
         }},
        {"junk in the pose matrix of a bone that does not move",
         [](TActor& a) { a.Skeleton().LookupBone(25)->PoseMatrix = ZeroMatrix; }},
        {"a record of the weights table rewritten with its own value",
         [](TActor& a) {
             TBoneInfluence& record = SkinnedMesh(a).BoneWeight(0, 0);
             record = TBoneInfluence{record.NodeId, record.Weight};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto actor = LoadFigure();
        TJointTargets targets(actor->Skeleton());
        HandleMotorCommand(2, 30, targets);
        c.meddle(*actor);
        HandleMotorCommand(2, 31, targets);  // moves the right arm only
        EXPECT_EQ(CountDifferencesFromReference(*actor), 0);
    }
}

TEST(JointCommandExactness, UnnormalizedDeformationsFollowTheFlag) {
    // DeformMeshes without unit normals, then with: the second may not keep the first's normals.
    const auto actor = LoadFigure();
    TJointTargets targets(actor->Skeleton());
    HandleMotorCommand(19, 80, targets);
    actor->Skeleton().DeformMeshes(false);
    actor->Skeleton().DeformMeshes(true);
    EXPECT_EQ(CountDifferencesFromReference(*actor), 0);
}

}  // namespace
}  // namespace kzmv
