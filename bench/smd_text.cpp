// The SMD text layer over a synthetic 500 KB model text shaped like the figure's: a header,
// 27 node lines, one frame block and triangles whose vertex lines have 9 fields.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "model_files/smd_text.h"

namespace kzmv {
namespace {

// The generator stops adding corners once the text reaches TextSize - 200 bytes, so the finished
// text ends up close to this size, with at most one more material line, one corner line and the
// closing "end" beyond that mark.
constexpr std::size_t TextSize = 500 * 1000;

const std::string& SyntheticModelText() {
    static const std::string text = [] {
        std::string smd = "version 1\r\nnodes\r\n";
        char line[160];
        for (int bone = 0; bone < 27; ++bone) {
            // Bones 0 and 1 are roots (parent -1), and every later bone hangs from the one before
            // it: bone 5 gets parent 4, so the nodes form one chain.
            std::snprintf(line, sizeof line, "%3d \"bone_%02d\" %3d\r\n", bone, bone, bone < 2 ? -1 : bone - 1);
            smd += line;
        }
        smd += "end\r\nskeleton\r\ntime 0\r\n";
        for (int bone = 0; bone < 27; ++bone) {
            // Only the x position differs per bone, e.g. bone 4 gives 10.000000; the other five
            // values are the same on every frame line.
            std::snprintf(line, sizeof line, "%3d %.6f %.6f %.6f %.6f %.6f %.6f\r\n", bone, bone * 2.5, -0.000007,
                          0.000004, 1.570796, 0.0, -1.570797);
            smd += line;
        }
        smd += "end\r\ntriangles\r\n";
        const char* materials[] = {"bami102.bmp", "bami101.bmp", "bami106.bmp", "bami105.bmp"};
        // A material line precedes every third corner, so each triangle is a material line and
        // three corner lines. The material changes every 300 corners and cycles through the four
        // names: corner 600 gives (600 / 300) % 4 = 2, bami106.bmp.
        for (int corner = 0; smd.size() < TextSize - 200; ++corner) {
            if (corner % 3 == 0) smd += std::string(materials[(corner / 300) % 4]) + "\r\n";
            const double t = corner * 0.37;
            // The bone field is corner % 26, so it runs 0..25. One integer and eight reals give
            // the 9 fields of a corner line.
            std::snprintf(line, sizeof line, "%3d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f\r\n", corner % 26,
                          t * 1.3 - 40.0, 17.25 - t * 0.21, t * 0.07, 0.5773, -0.5773, 0.5774, (corner % 100) * 0.0101,
                          (corner % 77) * 0.0129);
            smd += line;
        }
        smd += "end\r\n";
        return smd;
    }();
    return text;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& text = SyntheticModelText();
    int count = 0;
    for (auto _ : state) {
        // The count is reset on each pass, so the "lines" counter reports the lines of one pass,
        // not a total over the iterations.
        count = 0;
        for (TSmdLineCursor lines(text); !lines.AtEnd(); lines.Next()) {
            benchmark::DoNotOptimize(lines.Line().size());
            ++count;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["lines"] = count;
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMicrosecond);

void BM_SplitLinesAndFields(benchmark::State& state) {
    const std::string& text = SyntheticModelText();
    // One field list serves every line of every pass, so each Split reuses the same object.
    TSmdFieldList fields;
    for (auto _ : state) {
        int fieldCount = 0;
        for (TSmdLineCursor lines(text); !lines.AtEnd(); lines.Next()) {
            fields.Split(lines.Line());
            fieldCount += fields.Count();
        }
        benchmark::DoNotOptimize(fieldCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SplitLinesAndFields)->Unit(benchmark::kMicrosecond);

// Lines, fields and numbers as the reader takes them: every corner line read whole from the
// text (one integer and eight reals), other lines split into fields.
void BM_SplitAndConvert(benchmark::State& state) {
    const std::string& text = SyntheticModelText();
    TSmdFieldList fields;
    int corners = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        int boneSum = 0;
        corners = 0;
        for (TSmdLineCursor lines(text); !lines.AtEnd(); lines.Next()) {
            // When ReadPlainCorner accepts the line, its bone and eight values are summed; any
            // line it refuses is split into fields instead.
            if (TSmdCorner corner; ReadPlainCorner(lines.Line(), lines.BytesEnd(), corner)) {
                boneSum += corner.Bone;
                for (const float value : corner.Values) sum += value;
                ++corners;
            } else {
                fields.Split(lines.Line());
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(boneSum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["corners"] = corners;
}
BENCHMARK(BM_SplitAndConvert)->Unit(benchmark::kMicrosecond);

// Number conversion alone: the 8 reals of every corner line, fields split beforehand.
void BM_ConvertReals(benchmark::State& state) {
    std::vector<std::string> reals;
    TSmdFieldList fields;
    for (TSmdLineCursor lines(SyntheticModelText()); !lines.AtEnd(); lines.Next()) {
        fields.Split(lines.Line());
        // Of the lines the generator writes, only corner lines have 9 fields; shorter lines are
        // skipped.
        if (fields.Count() < 9) continue;
        // Field 0, the bone, is left out. The copies are made before timing, so the timed loop
        // does conversion only.
        for (int f = 1; f <= 8; ++f) reals.emplace_back(fields[f]);
    }
    for (auto _ : state) {
        float sum = 0.0f;
        // The running sum keeps every conversion's result in use.
        for (const std::string& real : reals) sum += SmdTextToReal(real);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * reals.size()));
}
BENCHMARK(BM_ConvertReals)->Unit(benchmark::kMicrosecond);

// The writer's side: as many corner lines as the synthetic text holds.
void BM_WriteCornerLines(benchmark::State& state) {
    constexpr int Corners = 7000;
    for (auto _ : state) {
        // A new builder on each pass means every pass starts from an empty text.
        TSmdTextBuilder builder;
        for (int corner = 0; corner < Corners; ++corner) {
            const float t = static_cast<float>(corner) * 0.37f;
            builder.AddCornerLine(
                corner % 26, std::array<float, 8>{t * 1.3f - 40.0f, 17.25f - t * 0.21f, t * 0.07f, 0.5773f, -0.5773f,
                                                  0.5774f, 0.0101f * static_cast<float>(corner % 100),
                                                  0.0129f * static_cast<float>(corner % 77)});
        }
        benchmark::DoNotOptimize(builder.Text().data());
        // Every pass writes the same 7,000 lines, so this counter gets the same value on each
        // iteration.
        state.counters["bytes"] = static_cast<double>(builder.Text().size());
    }
}
BENCHMARK(BM_WriteCornerLines)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kzmv
