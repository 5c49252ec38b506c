// Skinned mesh costs on a mesh of the figure's size: one joint command (edit one rotation,
// drop the local matrices, deform) with one, two and four influences per vertex, and building
// a 6,000-corner mesh vertex by vertex with the linear search and with the index.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/figure.h"
#include "meshes/base_mesh.h"
#include "meshes/skeleton_mesh_object.h"
#include "meshes/skinned_vertex_index.h"

namespace {

using namespace kzmv;
using kzmv::bench::LoadFigure;
using kzmv::bench::TurnBoneAboutX;

// The bones the figure's vertices name.
const int SkinnedBones[] = {2, 5, 6, 10, 11, 14, 16, 17, 20, 21, 25};
constexpr int SkinnedBoneCount = sizeof(SkinnedBones) / sizeof(SkinnedBones[0]);
constexpr int FigureVertices = 2200;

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
    mesh->Skeleton().CopyFrom(LoadFigure()->Skeleton());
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
    skinned.BuildBindSpaceMeshes(mesh->Skeleton());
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
        TurnBoneAboutX(skeleton, bone, angle);
        benchmark::DoNotOptimize(skinned.VertexPositions.Data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FigureVertices);
}
BENCHMARK(BM_JointCommand)->ArgName("influences")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

// The inner loop alone: every vertex of the figure through one pose matrix, with each kernel
// this processor runs (argument: its place in SkinningKernelsOnThisMachine, widest first).
void BM_SkinningKernel(benchmark::State& state) {
    const auto kernels = SkinningKernelsOnThisMachine();
    const auto k = static_cast<std::size_t>(state.range(0));
    if (k >= kernels.size()) {
        state.SkipWithError("no such kernel on this processor");
        return;
    }
    const auto actor = LoadFigure();
    const TBaseMeshObject& bind = static_cast<const TSkeletonMeshObject&>(actor->MeshObjects()[0]).BindSpaceMesh(0);
    const int n = bind.VertexPositions.Count();
    std::vector<float> columns(6 * std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const TXyz& p = bind.VertexPositions[i];
        const TXyz& q = bind.VertexNormals[i];
        const float values[6] = {p.x, p.y, p.z, q.x, q.y, q.z};
        for (int c = 0; c < 6; ++c) columns[std::size_t(c) * n + i] = values[c];
    }
    const TBindSpaceColumns view{&columns[0],
                                 &columns[std::size_t(n)],
                                 &columns[2 * std::size_t(n)],
                                 &columns[3 * std::size_t(n)],
                                 &columns[4 * std::size_t(n)],
                                 &columns[5 * std::size_t(n)]};
    std::vector<TXyz> positions(static_cast<std::size_t>(n)), normals(static_cast<std::size_t>(n));
    TMat44 pose = actor->Skeleton().RootBoneList.FindBoneByNodeId(20)->PoseMatrix;
    for (auto _ : state) {
        pose.m[3][0] += 0.001f;
        kernels[k].TransformRun(pose, view, 0, n, positions.data(), normals.data(), true);
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(kernels[k].Name);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SkinningKernel)->ArgName("kernel")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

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
            distinct.push_back(
                {SkinnedBones[i * SkinnedBoneCount / FigureVertices], RandomPoint(random), RandomUnit(random)});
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
        for (const Corner& c : corners)
            benchmark::DoNotOptimize(skinned.FindOrAddSkinnedVertex(c.nodeId, c.position, c.normal));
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
