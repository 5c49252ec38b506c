// Reading models of many bones: N top-level nodes, one frame block with a single bone line
// (padded to N + 1 entries by the reader) and one triangle. Every list the reader fills grows
// step by step, so the time per model must grow in proportion to N, not faster; the complexity
// fit at the end of the report says which.
#include <benchmark/benchmark.h>

#include <map>
#include <span>
#include <string>

#include "core/streams.h"
#include "meshes/actor.h"
#include "model_files/model_formats.h"

namespace {

using namespace kzmv;

const std::string& FlatModel(int nodes) {
    static std::map<int, std::string> texts;
    std::string& text = texts[nodes];
    if (text.empty()) {
        text = "version 1\nnodes\n";
        for (int i = 0; i < nodes; ++i) text += std::to_string(i) + " \"b" + std::to_string(i) + "\" -1\n";
        text += "end\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\nnull.bmp\n";
        for (int k = 0; k < 3; ++k) text += "0 " + std::to_string(k) + " 0 0 0 0 1 0 0\n";
        text += "end\n";
    }
    return text;
}

void BM_ReadFlatModel(benchmark::State& state) {
    RegisterModelFileFormats();
    const int nodes = static_cast<int>(state.range(0));
    const std::string& text = FlatModel(nodes);
    for (auto _ : state) {
        TActor actor;
        TReadOnlyMemoryStream stream(std::as_bytes(std::span(text)));
        actor.LoadModelFromStream("flat.smd", stream);
        benchmark::DoNotOptimize(actor.Skeleton().StoredFrames.FrameAt(0)->PositionList.Count());
    }
    state.SetComplexityN(nodes);
}
BENCHMARK(BM_ReadFlatModel)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
