// Loading the figure's model text into an actor, textures excluded: once with no material
// library, once with a library whose materials already exist (so no file is read), and a
// text ten times larger (the figure's triangles repeated) to show how the time grows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <span>
#include <string>

#include "bench/figure.h"
#include "core/streams.h"
#include "meshes/actor.h"
#include "model_files/model_formats.h"
#include "platform/scene/materials.h"

namespace kzmv {
namespace {

using bench::FigureText;
using bench::FigureTextWithTrianglesRepeated;

void LoadRepeatedly(benchmark::State& state, TActor& actor, const std::string& text) {
    for (auto _ : state) {
        TReadOnlyMemoryStream stream(std::as_bytes(std::span(text)));
        actor.LoadModelFromStream("belmori.smd", stream);
        benchmark::DoNotOptimize(actor.MeshObjects().Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_LoadFigureWithoutLibrary(benchmark::State& state) {
    RegisterModelFileFormats();
    TActor actor;
    LoadRepeatedly(state, actor, FigureText());
}
BENCHMARK(BM_LoadFigureWithoutLibrary)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_LoadFigureWithExistingMaterials(benchmark::State& state) {
    RegisterModelFileFormats();
    TMaterialLibrary library;
    const char* names[] = {"bami101.bmp", "bami102.bmp", "bami103.bmp", "bami104.bmp", "bami105.bmp", "bami106.bmp"};
    for (const char* name : names) library.CreateTextureMaterial(name, "", true);
    TActor actor;
    actor.SetMaterialLibrary(&library);
    LoadRepeatedly(state, actor, FigureText());
    if (library.Materials.Count() != 6) state.SkipWithError("a material was added");
}
BENCHMARK(BM_LoadFigureWithExistingMaterials)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_LoadFigureTrianglesTenfold(benchmark::State& state) {
    RegisterModelFileFormats();
    static const std::string text = FigureTextWithTrianglesRepeated(10);
    TActor actor;
    LoadRepeatedly(state, actor, text);
}
BENCHMARK(BM_LoadFigureTrianglesTenfold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kzmv
