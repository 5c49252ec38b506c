// One joint command on the figure's 27-bone skeleton: edit one rotation of the active frame,
// drop its local matrices and recompute every pose matrix down the bone tree.
#include <benchmark/benchmark.h>

#include "bench/figure.h"

namespace {

using namespace kzmv;
using kzmv::bench::LoadFigure;
using kzmv::bench::TurnBoneAboutX;

void BM_JointCommand(benchmark::State& state) {
    // The figure's skeleton without its mesh: the edit deforms nothing, and the pose update
    // below is the benchmark's own.
    TSkeleton skeleton;
    skeleton.CopyFrom(LoadFigure()->Skeleton());
    skeleton.RootBoneList.UpdatePoseMatrices();
    constexpr int bone = 19;  // motor 2 turns this bone about x
    float angle = 0;
    for (auto _ : state) {
        angle = angle > 3 ? -3 : angle + 0.01f;
        TurnBoneAboutX(skeleton, bone, angle);
        skeleton.RootBoneList.UpdatePoseMatrices();
        benchmark::DoNotOptimize(skeleton.RootBoneList.BoneAt(1)->PoseMatrix);
    }
}
BENCHMARK(BM_JointCommand);

}  // namespace
