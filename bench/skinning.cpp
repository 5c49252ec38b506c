// Skinned mesh costs on a mesh of the figure's size: one joint command (edit one rotation,
// drop the local matrices, deform) with one, two and four influences per vertex, and building
// a 6,000-corner mesh vertex by vertex with the linear search and with the index.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "meshes/base_mesh.h"
#include "meshes/skeleton_mesh_object.h"
#include "meshes/skinned_vertex_index.h"

namespace {

using namespace kzmv;

struct BoneRow {
    int nodeId;
    const char* name;
    int parent;
    TXyz position;
    TXyz rotation;
};

// The figure's bones and its one frame.
const BoneRow FigureBones[] = {
    {0, "human02", -1, {0, 0, 0}, {1.570796f, 0, 0}},
    {1, "root", -1, {0, 0, 0}, {0, 0, 0}},
    {2, "down_body", 1, {0, 0, 0}, {1.570796f, 1.570796f, 0}},
    {3, "lf_bk_root", 2, {70, -0.000007f, 0.000004f}, {0, 0, 1.570796f}},
    {4, "lf_bk_root_hp", 3, {50, 0.000002f, 0}, {0, -0.0f, -1.570797f}},
    {5, "lf_bk_up_leg", 4, {4.999998f, -0.000008f, -0.000002f}, {0, -0.0f, 0}},
    {6, "lf_bk_down_leg", 5, {54.999996f, -0.000020f, -0.000004f}, {0, 0, 0}},
    {7, "lf_bk_leg_tt", 6, {85, 0.000012f, 0.000008f}, {-1.570795f, 0, 1.570796f}},
    {8, "rt_bk_root", 2, {70, -0.000007f, 0.000004f}, {0, -0.000001f, -1.570796f}},
    {9, "rt_bk_root_hp", 8, {50, 0.000003f, 0}, {0.000001f, 0, 1.570796f}},
    {10, "rt_bk_up_leg", 9, {5.000004f, -0.000002f, -0.000010f}, {0, -0.0f, 0}},
    {11, "rt_bk_down_leg", 10, {55.000004f, -0.000005f, 0.000021f}, {0, 0, -0.0f}},
    {12, "rt_bk_leg_tt", 11, {84.999985f, 0.000009f, 0.000008f}, {-1.570797f, 0, 1.570796f}},
    {13, "up_body_root", 1, {0, 0, 0}, {-0.000003f, 0, 0}},
    {14, "up_body", 13, {0, 0, 0}, {1.570796f, -1.570796f, 0}},
    {15, "lf_fr_root", 14, {80, -0.000198f, -0.000216f}, {0, 0, -1.570796f}},
    {16, "lf_fr_up_leg", 15, {79.999596f, -0.000130f, 0.000443f}, {0, 0, 0.000002f}},
    {17, "lf_fr_down_leg", 16, {59.999992f, -0.0f, 0}, {0, 0, 0}},
    {18, "lf_fr_leg_tt", 17, {50, -0.0f, -0.0f}, {-1.570797f, 0, -0.0f}},
    {19, "rt_fr_root", 14, {80, -0.000198f, -0.000216f}, {0, 0.000002f, 1.570796f}},
    {20, "rt_fr_up_leg", 19, {80.000420f, -0.000149f, 0.000488f}, {0, -0.0f, 0.000001f}},
    {21, "rt_fr_down_leg", 20, {59.999989f, 0.000458f, -0.000006f}, {0.000001f, 0, -0.0f}},
    {22, "rt_fr_leg_tt", 21, {50.000004f, -0.000109f, -0.000036f}, {-1.570796f, 0, 3.141592f}},
    {23, "neck_root", 14, {80, -0.000198f, -0.000216f}, {0.033450f, -0.0f, 0}},
    {24, "neck_down", 23, {19, -0.0f, -0.0f}, {-0.0f, -0.0f, 0}},
    {25, "neck_up_head", 24, {27, -0.0f, 0}, {0, 0, 0}},
    {26, "neck_tt", 25, {100, 0, 0}, {-1.570796f, 0, -1.570797f}},
};

// The bones the figure's vertices name.
const int SkinnedBones[] = {2, 5, 6, 10, 11, 14, 16, 17, 20, 21, 25};
constexpr int SkinnedBoneCount = sizeof(SkinnedBones) / sizeof(SkinnedBones[0]);
constexpr int FigureVertices = 2200;

// Built as the model reader builds it: bones parent first, then one stored frame padded to
// CountBones entries.
void BuildFigureSkeleton(TSkeleton& skeleton) {
    for (const BoneRow& row : FigureBones) {
        TSkeletonBoneList& parent =
            row.parent < 0 ? skeleton.RootBoneList
                           : static_cast<TSkeletonBoneList&>(*skeleton.RootBoneList.FindBoneByNodeId(row.parent));
        parent.AddBone(row.nodeId, row.name);
    }
    TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
    for (const BoneRow& row : FigureBones) {
        frame.PositionList.Append(row.position);
        frame.RotationList.Append(row.rotation);
    }
    while (frame.PositionList.Count() < skeleton.RootBoneList.CountBones()) {
        frame.PositionList.Append(NullVector);
        frame.RotationList.Append(NullVector);
    }
}

TXyz RandomPoint(std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-100, 100);
    return {coordinate(random), coordinate(random), coordinate(random)};
}

TXyz RandomUnit(std::mt19937& random) {
    const TXyz v = RandomPoint(random);
    return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

// The figure with a skinned mesh of FigureVertices vertices and `influences` records per
// vertex. The first bone of each vertex follows runs of 10 to 400 vertices, as a model file
// groups its triangles; further influences take the next skinned bones, weights adding to 1.
std::unique_ptr<TBaseMesh> BuildSkinnedFigure(int influences) {
    auto mesh = std::make_unique<TBaseMesh>();
    BuildFigureSkeleton(mesh->Skeleton());
    auto& skinned = mesh->MeshObjects().Add<TSkeletonMeshObject>();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> runLength(10, 400);
    int bone = 0;
    int left = runLength(random);
    for (int i = 0; i < FigureVertices; ++i) {
        if (left-- == 0) {
            bone = (bone + 1) % SkinnedBoneCount;
            left = runLength(random);
        }
        if (influences == 1) {
            skinned.AddVertexInfluence(SkinnedBones[bone], 1);
        } else {
            TVertexBoneWeightDynArray links;
            for (int k = 0; k < influences; ++k)
                links.push_back({SkinnedBones[(bone + k) % SkinnedBoneCount], 1.0f / float(influences)});
            skinned.AddVertexInfluences(links);
        }
        skinned.VertexPositions.Append(RandomPoint(random));
        skinned.VertexNormals.Append(RandomUnit(random));
    }
    mesh->Skeleton().ActiveFrame();
    mesh->Skeleton().RootBoneList.UpdatePoseMatrices();
    skinned.BuildBindSpaceMeshes();
    return mesh;
}

// What motor 2 does: bone 19 about x, then the deformation with normalize true.
void BM_JointCommand(benchmark::State& state) {
    const auto mesh = BuildSkinnedFigure(static_cast<int>(state.range(0)));
    TSkeleton& skeleton = mesh->Skeleton();
    const auto& skinned = static_cast<const TSkeletonMeshObject&>(mesh->MeshObjects()[0]);
    constexpr int bone = 19;
    float angle = 0;
    for (auto _ : state) {
        angle = angle > 3 ? -3 : angle + 0.01f;
        TSkeletonFrame& frame = skeleton.ActiveFrame();
        TXyz rotation = frame.RotationList.ItemAt(bone);
        rotation.x = angle;
        frame.RotationList.StoreAt(bone, rotation);
        frame.InvalidateLocalMatrices();
        skeleton.DeformMeshes(true);
        benchmark::DoNotOptimize(skinned.VertexPositions.Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FigureVertices);
}
BENCHMARK(BM_JointCommand)->ArgName("influences")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// 2,000 triangles whose 6,000 corners name about 2,200 distinct vertices, each shared by up to
// a few corners, as neighbouring triangles share them.
struct Corner {
    int nodeId;
    TXyz position;
    TXyz normal;
};

const std::vector<Corner>& SixThousandCorners() {
    static const std::vector<Corner> corners = [] {
        std::mt19937 random(11);
        std::vector<Corner> distinct;
        for (int i = 0; i < FigureVertices; ++i)
            distinct.push_back({SkinnedBones[i * SkinnedBoneCount / FigureVertices], RandomPoint(random),
                                RandomUnit(random)});
        std::vector<Corner> result;
        // Walk forward through the vertices, reaching back a little for shared corners.
        std::uniform_int_distribution<int> back(0, 40);
        int next = 0;
        for (int c = 0; c < 6000; ++c) {
            if (next < FigureVertices && (c % 3 == 0 || next < 40 || c * 11 % 8 < 3)) {
                result.push_back(distinct[next++]);
            } else {
                result.push_back(distinct[std::max(0, next - 1 - back(random))]);
            }
        }
        return result;
    }();
    return corners;
}

void BM_BuildMeshLinearSearch(benchmark::State& state) {
    const auto& corners = SixThousandCorners();
    for (auto _ : state) {
        TBaseMesh mesh;
        auto& skinned = mesh.MeshObjects().Add<TSkeletonMeshObject>();
        for (const Corner& c : corners) benchmark::DoNotOptimize(skinned.FindOrAddSkinnedVertex(c.nodeId, c.position, c.normal));
    }
    state.SetItemsProcessed(state.iterations() * 6000);
}
BENCHMARK(BM_BuildMeshLinearSearch)->Unit(benchmark::kMicrosecond);

void BM_BuildMeshIndexed(benchmark::State& state) {
    const auto& corners = SixThousandCorners();
    for (auto _ : state) {
        TBaseMesh mesh;
        auto& skinned = mesh.MeshObjects().Add<TSkeletonMeshObject>();
        TSkinnedVertexIndex index(skinned);
        for (const Corner& c : corners) benchmark::DoNotOptimize(index.FindOrAdd(c.nodeId, c.position, c.normal));
    }
    state.SetItemsProcessed(state.iterations() * 6000);
}
BENCHMARK(BM_BuildMeshIndexed)->Unit(benchmark::kMicrosecond);

}  // namespace
