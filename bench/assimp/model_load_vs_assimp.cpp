// Loading the figure's model text into an actor (no textures) against Assimp's SMD importer on
// the same text, in one run: each iteration loads the text once with each, taking turns which
// goes first, and the counters give the fastest of the iterations for both, their ratio and
// the speed in MB/s. Once with belmori.smd as it is, once with its triangles written ten times.
//
//   build/bench/assimp/bench_model_load_vs_assimp
//
// Assimp is used as a black box: its importer reads the text from a file written before the
// timing (Debian's Assimp 5.2.5 does not return from reading this SMD text from memory), without
// post-processing, and its scene is freed outside the timed part; ours reads it from memory.
// Times are the thread's CPU time, which other programs on a busy machine disturb less than the
// wall clock.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <assimp/Importer.hpp>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "bench/figure.h"
#include "core/streams.h"
#include "meshes/actor.h"
#include "model_files/model_formats.h"

namespace kzmv {
namespace {

using bench::FigureText;
using bench::FigureTextWithTrianglesRepeated;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The text in a file of its own for Assimp, removed when the benchmark ends.
class TTextFile {
public:
    explicit TTextFile(const std::string& text)
        : path_(std::filesystem::temp_directory_path() /
                ("kzmv507-bench-" + std::to_string(getpid()) + "-" + std::to_string(text.size()) + ".smd")) {
        std::ofstream(path_, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~TTextFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

void LoadAgainstAssimp(benchmark::State& state, const std::string& text) {
    RegisterModelFileFormats();
    const TTextFile file(text);
    TActor actor;
    Assimp::Importer importer;
    double ours = 1e9, theirs = 1e9;
    bool assimpFirst = false;
    for (auto _ : state) {
        const auto loadOurs = [&] {
            const double start = ThreadSeconds();
            TReadOnlyMemoryStream stream(std::as_bytes(std::span(text)));
            actor.LoadModelFromStream("belmori.smd", stream);
            ours = std::min(ours, ThreadSeconds() - start);
            benchmark::DoNotOptimize(actor.MeshObjects().Count());
        };
        const auto loadAssimp = [&] {
            const double start = ThreadSeconds();
            const aiScene* scene = importer.ReadFile(file.Path(), 0);
            theirs = std::min(theirs, ThreadSeconds() - start);
            if (scene == nullptr || scene->mNumMeshes == 0) state.SkipWithError(importer.GetErrorString());
            state.PauseTiming();
            importer.FreeScene();
            state.ResumeTiming();
        };
        if (assimpFirst) {
            loadAssimp();
            loadOurs();
        } else {
            loadOurs();
            loadAssimp();
        }
        assimpFirst = !assimpFirst;
    }
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    state.counters["ours_min_ms"] = ours * 1e3;
    state.counters["assimp_min_ms"] = theirs * 1e3;
    state.counters["assimp_over_ours"] = theirs / ours;
    state.counters["ours_MB/s"] = megabytes / ours;
    state.counters["assimp_MB/s"] = megabytes / theirs;
}

void BM_LoadFigureAgainstAssimp(benchmark::State& state) { LoadAgainstAssimp(state, FigureText()); }
BENCHMARK(BM_LoadFigureAgainstAssimp)->Iterations(21)->Unit(benchmark::kMillisecond);

void BM_LoadTenfoldAgainstAssimp(benchmark::State& state) {
    static const std::string text = FigureTextWithTrianglesRepeated(10);
    LoadAgainstAssimp(state, text);
}
BENCHMARK(BM_LoadTenfoldAgainstAssimp)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kzmv
