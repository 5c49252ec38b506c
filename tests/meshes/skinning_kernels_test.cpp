// Every skinning kernel this processor runs, over runs of every length up to a few registers and
// at every start within a register, against the plain formulas one vertex at a time: the same
// bits for every vertex and normal, and nothing written outside the run (the last register of a
// run may repeat vertices, never reach past its end).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "meshes/skinning_kernels.h"
#include "tests/meshes/skinned_fixtures.h"

namespace kzmv {
namespace {

constexpr int Vertices = 128;

struct TColumns {
    std::vector<float> x, y, z, nx, ny, nz;
    TBindSpaceColumns View() const { return {x.data(), y.data(), z.data(), nx.data(), ny.data(), nz.data()}; }
};

TColumns RandomColumns() {
    std::mt19937 random(507);
    std::uniform_real_distribution<float> coordinate(-200.0f, 200.0f), direction(-1.0f, 1.0f);
    TColumns c;
    for (int i = 0; i < Vertices; ++i) {
        c.x.push_back(coordinate(random));
        c.y.push_back(coordinate(random));
        c.z.push_back(coordinate(random));
        // Every 17th normal is zero: it must come out unscaled.
        const bool zero = i % 17 == 5;
        c.nx.push_back(zero ? 0.0f : direction(random));
        c.ny.push_back(zero ? 0.0f : direction(random));
        c.nz.push_back(zero ? 0.0f : direction(random));
    }
    return c;
}

TMat44 SomePose() {
    TMat44 m = MultiplyMatrices(RotationAboutX(std::sin(0.7f), std::cos(0.7f)),
                                RotationAboutZ(std::sin(-1.3f), std::cos(-1.3f)));
    m.m[3][0] = 12.5f;
    m.m[3][1] = -80.25f;
    m.m[3][2] = 3.0f;
    return m;
}

TEST(SkinningKernels, EveryRunLengthAndStartGivesThePlainFormulasAndWritesOnlyTheRun) {
    const TColumns columns = RandomColumns();
    const TMat44 pose = SomePose();
    const TXyz sentinel{-1234.5f, 987.25f, 42.0f};
    for (const TSkinningKernel& kernel : SkinningKernelsOnThisMachine()) {
        for (const bool normalize : {true, false}) {
            for (int first = 0; first < 16; ++first) {
                for (int count = 0; first + count <= Vertices && count <= 70; ++count) {
                    SCOPED_TRACE(::testing::Message() << kernel.Name << ", normalize " << normalize << ", first "
                                                      << first << ", count " << count);
                    // Output one vertex wider on each side than the run.
                    std::vector<TXyz> positions(std::size_t(count) + 2, sentinel),
                        normals(std::size_t(count) + 2, sentinel);
                    kernel.TransformRun(pose, columns.View(), first, count, positions.data() + 1, normals.data() + 1,
                                        normalize);
                    ASSERT_TRUE(BitEqual(positions.front(), sentinel) && BitEqual(positions.back(), sentinel));
                    ASSERT_TRUE(BitEqual(normals.front(), sentinel) && BitEqual(normals.back(), sentinel));
                    for (int k = 0; k < count; ++k) {
                        const int i = first + k;
                        TXyz position, normal;
                        testing::PlainSkinnedVertex(pose, {columns.x[i], columns.y[i], columns.z[i]},
                                                    {columns.nx[i], columns.ny[i], columns.nz[i]}, normalize, position,
                                                    normal);
                        ASSERT_TRUE(BitEqual(positions[std::size_t(k) + 1], position)) << "position " << k;
                        ASSERT_TRUE(BitEqual(normals[std::size_t(k) + 1], normal)) << "normal " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kzmv
