// Every skinning kernel this processor runs, over runs of every length up to a few registers and
// at every start within a register, against the plain formulas one vertex at a time: the same
// bits for every vertex and normal, and nothing written outside the run (the last register of a
// run may repeat vertices, never reach past its end).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "meshes/skinning_kernels.h"

namespace kzmv {
namespace {

constexpr int kVertices = 128;

struct TColumns {
    std::vector<float> x, y, z, nx, ny, nz;
    TBindSpaceColumns View() const { return {x.data(), y.data(), z.data(), nx.data(), ny.data(), nz.data()}; }
};

TColumns RandomColumns() {
    std::mt19937 random(507);
    std::uniform_real_distribution<float> coordinate(-200.0f, 200.0f), direction(-1.0f, 1.0f);
    TColumns c;
    for (int i = 0; i < kVertices; ++i) {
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

void PlainVertex(const TMat44& m, const TColumns& c, int i, bool normalize, TXyz& position, TXyz& normal) {
    position = TransformPoint(TXyz{c.x[i], c.y[i], c.z[i]}, m);
    const float nx = c.nx[i], ny = c.ny[i], nz = c.nz[i];
    normal = {nx * m.m[0][0] + ny * m.m[1][0] + nz * m.m[2][0], nx * m.m[0][1] + ny * m.m[1][1] + nz * m.m[2][1],
              nx * m.m[0][2] + ny * m.m[1][2] + nz * m.m[2][2]};
    const float squared = normal.x * normal.x + normal.y * normal.y + normal.z * normal.z;
    if (normalize && squared != 0) {
        const float scale = 1.0f / std::sqrt(squared);
        normal = {normal.x * scale, normal.y * scale, normal.z * scale};
    }
}

bool SameBits(const TXyz& a, const TXyz& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SkinningKernels, EveryRunLengthAndStartGivesThePlainFormulasAndWritesOnlyTheRun) {
    const TColumns columns = RandomColumns();
    const TMat44 pose = SomePose();
    const TXyz sentinel{-1234.5f, 987.25f, 42.0f};
    for (const TSkinningKernel& kernel : SkinningKernelsOnThisMachine()) {
        for (const bool normalize : {true, false}) {
            for (int first = 0; first < 16; ++first) {
                for (int count = 0; first + count <= kVertices && count <= 70; ++count) {
                    SCOPED_TRACE(testing::Message() << kernel.Name << ", normalize " << normalize << ", first " << first
                                                    << ", count " << count);
                    // Output one vertex wider on each side than the run.
                    std::vector<TXyz> positions(std::size_t(count) + 2, sentinel),
                        normals(std::size_t(count) + 2, sentinel);
                    kernel.TransformRun(pose, columns.View(), first, count, positions.data() + 1, normals.data() + 1,
                                        normalize);
                    ASSERT_TRUE(SameBits(positions.front(), sentinel) && SameBits(positions.back(), sentinel));
                    ASSERT_TRUE(SameBits(normals.front(), sentinel) && SameBits(normals.back(), sentinel));
                    for (int k = 0; k < count; ++k) {
                        TXyz position, normal;
                        PlainVertex(pose, columns, first + k, normalize, position, normal);
                        ASSERT_TRUE(SameBits(positions[std::size_t(k) + 1], position)) << "position " << k;
                        ASSERT_TRUE(SameBits(normals[std::size_t(k) + 1], normal)) << "normal " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kzmv
