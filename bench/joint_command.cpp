// One joint command on the figure as the window holds it: the motor channel edits one rotation
// of the active frame and the mesh is deformed, every command in full. Motor 2 turns the right
// shoulder root (bone 19, whose arm moves some 180 of the 2,163 vertices); motor 19 the root
// bone, which moves them all. Settings sweep 0..255 so that every command changes the pose.
//
// The yardstick in the same run: a bare scalar loop that carries all 2,163 vertices of the
// figure, with their normals, through one matrix (the work a deformation did per command
// before it learned which vertices a command moves).
//
//   build/bench/bench_joint_command      (medians of 15 repetitions; CPU time is the figure)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/figure.h"
#include "figure/motor_channel/motor_channel.h"
#include "meshes/skeleton_mesh_object.h"

namespace {

using namespace kzmv;
using kzmv::bench::LoadFigure;

// The channel's reach into the figure: joints only.
class TFigureTargets final : public TMotorTargets {
public:
    explicit TFigureTargets(TSkeleton& skeleton) : skeleton_(skeleton) {}
    TSkeleton* Skeleton() override { return &skeleton_; }
    void SetActorPosition(int, float) override {}
    std::int32_t& FaceBaseIndex() override { return face_; }
    std::int32_t& FaceStripIndex() override { return face_; }
    void ComposeFace(std::int32_t, std::int32_t) override {}

private:
    TSkeleton& skeleton_;
    std::int32_t face_ = 0;
};

const TSkeletonMeshObject& SkinnedMesh(TActor& actor) {
    return static_cast<const TSkeletonMeshObject&>(actor.MeshObjects()[0]);
}

void BM_JointCommand(benchmark::State& state) {
    const auto actor = LoadFigure();
    TFigureTargets targets(actor->Skeleton());
    const auto motor = static_cast<std::int32_t>(state.range(0));
    // The window's first command deforms the whole mesh; the benchmark measures the ones after.
    HandleMotorCommand(motor, 0, targets);
    std::int32_t setting = 0;
    for (auto _ : state) {
        setting = (setting + 1) & 0xFF;
        HandleMotorCommand(motor, setting, targets);
        benchmark::DoNotOptimize(SkinnedMesh(*actor).VertexPositions.Data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_JointCommand)
    ->ArgName("motor")
    ->Arg(2)
    ->Arg(19)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

// The yardstick: TransformPoint of each position, the direction of each normal made unit length,
// one vertex at a time, kept scalar.
__attribute__((optimize("no-tree-vectorize"))) void SkinScalar(const TMat44& m, const std::vector<TXyz>& positions,
                                                               const std::vector<TXyz>& normals,
                                                               std::vector<TXyz>& positionsOut,
                                                               std::vector<TXyz>& normalsOut) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const TXyz& p = positions[i];
        positionsOut[i] = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                           p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                           p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
        const TXyz& n = normals[i];
        const TXyz d{n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
                     n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
                     n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
        const float scale = 1.0f / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        normalsOut[i] = {d.x * scale, d.y * scale, d.z * scale};
    }
}

void BM_BareScalarSkinningLoop(benchmark::State& state) {
    const auto actor = LoadFigure();
    const TBaseMeshObject& bind = SkinnedMesh(*actor).BindSpaceMesh(0);
    const std::vector<TXyz> positions(bind.VertexPositions.begin(), bind.VertexPositions.end());
    const std::vector<TXyz> normals(bind.VertexNormals.begin(), bind.VertexNormals.end());
    std::vector<TXyz> positionsOut(positions.size()), normalsOut(normals.size());
    TMat44 pose = actor->Skeleton().RootBoneList.FindBoneByNodeId(20)->PoseMatrix;
    for (auto _ : state) {
        pose.m[3][0] += 0.001f;  // a new pose each time, as a command gives
        SkinScalar(pose, positions, normals, positionsOut, normalsOut);
        benchmark::DoNotOptimize(positionsOut.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_BareScalarSkinningLoop)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

}  // namespace
