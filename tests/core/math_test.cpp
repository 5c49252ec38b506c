// Matrix, vector and quaternion formulas against hand-worked values and identities.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/vector_geometry.h"

namespace kzmv {
namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Deg = Pi / 180.0f;

// Tolerance 0 demands exact equality; EXPECT rather than ASSERT lets every wrong element be
// reported, each tagged with its row and column.
void ExpectMatrixNear(const TMat44& expected, const TMat44& actual, float tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(expected.m[i][j], actual.m[i][j], tolerance) << "element [" << i << "][" << j << "]";
}

void ExpectXyzNear(const TXyz& expected, const TXyz& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectQuatNear(const TQuatXyzw& expected, const TQuatXyzw& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Fills the matrix row by row: value k goes to row k / 4, column k % 4, so the seventh value (k =
// 6) lands in m[1][2].
TMat44 Matrix(std::initializer_list<float> rowByRow) {
    TMat44 r;
    int k = 0;
    for (float v : rowByRow) {
        r.m[k / 4][k % 4] = v;
        ++k;
    }
    return r;
}

// The frame's local rotation: about x first, then y, then z (row vectors), written out.
TMat44 EulerMatrix(float x, float y, float z) {
    const float sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
    const float sz = std::sin(z), cz = std::cos(z);
    // Row i is the image of axis i under Rx·Ry·Rz; with all three angles zero every entry
    // collapses to 1 or 0 and the identity results.
    return Matrix({cy * cz, cy * sz, -sy, 0,                                    //
                   sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0,  //
                   cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0,  //
                   0, 0, 0, 1});
}

// A 1..16 matrix: every element differs, so a swapped index shows.
const TMat44 Counting = Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});

TEST(RotationMatrices, HoldSineAndCosineWhereTheTableSays) {
    // 0.5 and 0.8660254 are sin and cos of 30 degrees; tolerance 0 below means each function must
    // place the given s and c unchanged, never recomputing them.
    const float s = 0.5f, c = 0.8660254f;
    // Row-vector layout: about x, s sits at [1][2] and -s at [2][1]; about y they are mirrored,
    // with -s at [0][2] and s at [2][0].
    struct Case {
        const char* name;
        TMat44 actual, expected;
    } cases[] = {
        {"about x", RotationAboutX(s, c), Matrix({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1})},
        {"about y", RotationAboutY(s, c), Matrix({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1})},
        {"about z", RotationAboutZ(s, c), Matrix({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectMatrixNear(k.expected, k.actual, 0);
    }
}

TEST(RotationMatrices, TurnCounterClockwiseSeenFromThePositiveAxis) {
    // Both values are computed in float from 90 * Deg, so they need not be exactly 1 and 0; hence
    // the 1e-6 tolerance below.
    const float s = std::sin(90 * Deg), c = std::cos(90 * Deg);
    struct Case {
        const char* name;
        TMat44 rotation;
        TXyz from, to;
    } cases[] = {
        {"z turns x into y", RotationAboutZ(s, c), {1, 0, 0}, {0, 1, 0}},
        {"x turns y into z", RotationAboutX(s, c), {0, 1, 0}, {0, 0, 1}},
        {"y turns z into x", RotationAboutY(s, c), {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A row vector times the matrix picks out its rows: (1, 0, 0) times the z rotation is row
        // 0, (c, s, 0) = (0, 1, 0).
        ExpectXyzNear(k.to, TransformPoint(k.from, k.rotation), 1e-6f);
    }
}

TEST(MultiplyMatrices, SumsRowTimesColumn) {
    // Worked: [0][0] = 1·1 + 2·5 + 3·9 + 4·13 = 90, and [3][3] = 13·4 + 14·8 + 15·12 + 16·16 =
    // 600.
    const TMat44 expected = Matrix({90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600});
    ExpectMatrixNear(expected, MultiplyMatrices(Counting, Counting), 0);
}

TEST(MultiplyMatrices, AppliesTheLeftMatrixFirst) {
    // Row 3 holds the translation (3, 4, 5); the scale's row 3 is (1, 1, 1, 1), which adds 1 to
    // each coordinate after scaling.
    const TMat44 translate = Matrix({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
    const TMat44 scale = Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1});
    // In translate · scale a point goes through translate and then scale, so [3][0] = 3·2 + 1 = 7
    // and [3][1] = 4·3 + 1 = 13; the reverse order gives [3][0] = 1 + 3 = 4.
    ExpectMatrixNear(Matrix({2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 13, 21, 1}), MultiplyMatrices(translate, scale), 0);
    ExpectMatrixNear(Matrix({2, 4, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 4, 7, 6, 1}), MultiplyMatrices(scale, translate), 0);
}

TEST(Transforms, UseRowVectorsWithTheTranslationInRowThree) {
    // Prefilled with -99 so that a result left unwritten cannot pass; the same holds for v below.
    TXyz point{-99, -99, -99};
    point = TransformPoint({1, 2, 3}, Counting);
    // 1·row0 + 2·row1 + 3·row2 + row3: x = 1 + 10 + 27 + 13 = 51. The fourth component would be
    // 72, and the expected 51 shows no division by it.
    ExpectXyzNear({51, 58, 65}, point, 0);

    TVector4f v{-99, -99, -99, -99};
    // All four inputs weight the rows, so (1, 2, 3, 4) times Counting equals row 0 of Counting
    // squared: 90, 100, 110, 120.
    v = TransformXyzw({1, 2, 3, 4}, Counting);
    EXPECT_EQ(90, v.x);
    EXPECT_EQ(100, v.y);
    EXPECT_EQ(110, v.z);
    EXPECT_EQ(120, v.w);
}

// Each inverse is worked by hand: translation negates row 3, scale takes reciprocals, the z
// rotation inverts to its transpose and the shear negates its off-diagonal 2.
TEST(InverseOf, InvertsHandWorkedMatrices) {
    struct Case {
        const char* name;
        TMat44 matrix, inverse;
    } cases[] = {
        {"translation", Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
         Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1})},
        {"scale", Matrix({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1}),
         Matrix({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1})},
        {"rotation about z by 90", RotationAboutZ(1, 0), RotationAboutZ(-1, 0)},
        {"shear", Matrix({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
         Matrix({1, 0, 0, 0, -2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        // Determinant 1e-39: above the threshold, so it must be inverted, not overflow.
        {"tiny but regular", Matrix({1e-13f, 0, 0, 0, 0, 1e-13f, 0, 0, 0, 0, 1e-13f, 0, 0, 0, 0, 1}),
         Matrix({1e13f, 0, 0, 0, 0, 1e13f, 0, 0, 0, 0, 1e13f, 0, 0, 0, 0, 1})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TMat44 actual = InverseOf(k.matrix);
        // Relative tolerance: 1e-6 times the larger of 1 and the expected element, so the 1e13
        // elements may be off by up to 1e7 while small ones stay within 1e-6.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(k.inverse.m[i][j], actual.m[i][j], 1e-6f * std::max(1.0f, std::fabs(k.inverse.m[i][j])))
                    << "element [" << i << "][" << j << "]";
    }
}

// With the tiny-but-regular case above, these put the singularity threshold between determinants
// 1e-42 and 1e-39; below it InverseOf answers exactly the identity.
TEST(InverseOf, GivesTheIdentityForSingularMatrices) {
    struct Case {
        const char* name;
        TMat44 matrix;
    } cases[] = {
        {"zero", ZeroMatrix},
        {"two equal rows", Matrix({1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"counting (rank 2)", Counting},
        {"determinant 1e-42, below 1e-40", Matrix({1e-14f, 0, 0, 0, 0, 1e-14f, 0, 0, 0, 0, 1e-14f, 0, 0, 0, 0, 1})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Counting is singular because every row differs from the next by the same (4, 4, 4, 4).
        ExpectMatrixNear(IdentityMatrix, InverseOf(k.matrix), 0);
    }
}

TEST(InverseOf, TimesTheMatrixIsTheIdentityForRandomWellConditionedMatrices) {
    std::mt19937 random(507);
    std::uniform_real_distribution<float> offDiagonal(-1, 1), diagonal(4, 6);
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        // Each diagonal element is 4 to 6 in magnitude while the three others in its row sum to at
        // most 3, so every matrix is strictly diagonally dominant and hence regular; odd trials
        // negate the diagonal.
        TMat44 m;
        // Diagonally dominant (possibly negative diagonal), so comfortably regular.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                m.m[i][j] = i == j ? diagonal(random) * (trial % 2 ? -1.0f : 1.0f) : offDiagonal(random);
        ExpectMatrixNear(IdentityMatrix, MultiplyMatrices(InverseOf(m), m), 1e-5f);
        ExpectMatrixNear(IdentityMatrix, MultiplyMatrices(m, InverseOf(m)), 1e-5f);
    }
}

// Quaternions are (x, y, z, w) with w the scalar, and a is on the left. General case: vector =
// 4·(5,6,7) + 8·(1,2,3) + (1,2,3)×(5,6,7) = (24, 48, 48); scalar = 4·8 − (5 + 12 + 21) = −6.
TEST(QuatProduct, IsTheHamiltonProduct) {
    struct Case {
        const char* name;
        TQuatXyzw a, b, expected;
    } cases[] = {
        {"i j = k", {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {"j i = -k", {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},
        {"k k = -1", {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}},
        {"general", {1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
        {"identity on the left", IdentityQuaternion, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectQuatNear(k.expected, QuatProduct(k.a, k.b), 0);
    }
}

// (3, 0, 4, 0) has magnitude 5, giving (0.6, 0, 0.8, 0); a zero quaternion, and one of magnitude
// 1e-31, give the identity instead of a division by near zero.
TEST(Normalized, DividesByTheMagnitudeOrGivesTheIdentity) {
    struct Case {
        const char* name;
        TQuatXyzw q, expected;
    } cases[] = {
        {"3 4", {3, 0, 4, 0}, {0.6f, 0, 0.8f, 0}},
        {"scalar 2", {0, 0, 0, 2}, {0, 0, 0, 1}},
        {"zero", {0, 0, 0, 0}, IdentityQuaternion},
        {"below 1e-30", {1e-31f, 0, 0, 0}, IdentityQuaternion},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectQuatNear(k.expected, Normalized(k.q), 1e-7f);
    }
}

// Row-vector form: 90° about z comes out as RotationAboutZ(1, 0). The 3h case expects the same
// matrix, so the input is normalised first, and zero becomes the identity as in Normalized.
// Quaternion angles are halves: the 30° case uses 15°.
TEST(RotationMatrixOf, GivesTheRowVectorRotation) {
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* name;
        TQuatXyzw q;
        TMat44 expected;
    } cases[] = {
        {"identity", IdentityQuaternion, IdentityMatrix},
        {"zero becomes identity", {0, 0, 0, 0}, IdentityMatrix},
        {"90 about z", {0, 0, h, h}, Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"90 about z, not normalised", {0, 0, 3 * h, 3 * h}, Matrix({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})},
        {"120 about (1,1,1)", {0.5f, 0.5f, 0.5f, 0.5f}, Matrix({0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1})},
        {"30 about x", {std::sin(15 * Deg), 0, 0, std::cos(15 * Deg)}, RotationAboutX(0.5f, std::cos(30 * Deg))},
        {"-40 about y",
         {0, std::sin(-20 * Deg), 0, std::cos(20 * Deg)},
         RotationAboutY(std::sin(-40 * Deg), std::cos(40 * Deg))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectMatrixNear(k.expected, RotationMatrixOf(k.q), 1e-6f);
    }
}

TEST(SphericalBlend, FollowsTheShortestArc) {
    // minusZ90 below is the same rotation with every component negated.
    const TQuatXyzw z90{0, 0, std::sin(45 * Deg), std::cos(45 * Deg)};
    const TQuatXyzw minusZ90{0, 0, -z90.z, -z90.w};
    const TQuatXyzw z45{0, 0, std::sin(22.5f * Deg), std::cos(22.5f * Deg)};
    const TQuatXyzw q{0.1f, -0.7f, 0.5f, 0.5f};
    const TQuatXyzw qNorm = Normalized(q);
    const TQuatXyzw minusQ{-qNorm.x, -qNorm.y, -qNorm.z, -qNorm.w};
    // t = 0 gives a and t = 1 gives b; halfway from the identity to 90° about z is 45°, half angle
    // 22.5°, and a quarter is 22.5°, half angle 11.25°.
    struct Case {
        const char* name;
        TQuatXyzw a, b;
        float t;
        TQuatXyzw expected;
    } cases[] = {
        {"t = 0", IdentityQuaternion, z90, 0, IdentityQuaternion},
        {"t = 1", IdentityQuaternion, z90, 1, z90},
        {"half way", IdentityQuaternion, z90, 0.5f, z45},
        {"quarter way", IdentityQuaternion, z90, 0.25f, {0, 0, std::sin(11.25f * Deg), std::cos(11.25f * Deg)}},
        {"b in the far hemisphere is negated", IdentityQuaternion, minusZ90, 0.5f, z45},
        {"q and -q at 0.3", qNorm, minusQ, 0.3f, qNorm},
        {"q and -q at 1", qNorm, minusQ, 1, qNorm},
        {"equal inputs", z90, z90, 0.7f, z90},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // When a and b lie in opposite hemispheres b is negated first, so identity to −z90 still
        // ends at z45, and qNorm to −qNorm stays at qNorm for any t; equal inputs come back
        // unchanged.
        ExpectQuatNear(k.expected, SphericalBlend(k.a, k.b, k.t), 1e-6f);
    }
}

// Degrees in, half angles out: −60 about z gives z = sin(−30°) = −0.5 and w = cos(30°).
TEST(QuatFromEulerDeg, SingleAxesGiveHalfAngleQuaternions) {
    struct Case {
        const char* name;
        float x, y, z;
        TQuatXyzw expected;
    } cases[] = {
        {"90 about x", 90, 0, 0, {std::sin(45 * Deg), 0, 0, std::cos(45 * Deg)}},
        {"-60 about z", 0, 0, -60, {0, 0, -0.5f, std::cos(30 * Deg)}},
        {"30 about y", 0, 30, 0, {0, std::sin(15 * Deg), 0, std::cos(15 * Deg)}},
        {"nothing", 0, 0, 0, IdentityQuaternion},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectQuatNear(k.expected, QuatFromEulerDeg(k.x, k.y, k.z), 1e-6f);
    }
}

// Euler triples in degrees, negative ones included, away from the gimbal pole.
struct EulerCase {
    const char* name;
    float x, y, z;
};
// x and z range past ±90 while y stays within ±85, so the extraction round trip below can expect
// the same triple back.
const EulerCase EulerTable[] = {
    {"zero", 0, 0, 0},
    {"x only", 35, 0, 0},
    {"y only", 0, -50, 0},
    {"z only", 0, 0, 120},
    {"all positive", 20, 30, 40},
    {"all negative", -20, -30, -40},
    {"mixed", 170, -10, -95},
    {"near the pole", 10, 85, -60},
    {"large x and z", -150, 45, 160},
    {"small", 0.5f, -0.25f, 1},
    {"negative pole side", -70, -80, 30},
};

TEST(QuatFromEulerDeg, MatrixEqualsTheFramesEulerMatrix) {
    for (const EulerCase& k : EulerTable) {
        SCOPED_TRACE(k.name);
        const TMat44 expected = EulerMatrix(k.x * Deg, k.y * Deg, k.z * Deg);
        ExpectMatrixNear(expected, RotationMatrixOf(QuatFromEulerDeg(k.x, k.y, k.z)), 2e-6f);
        // The written-out matrix is the product of the axis rotations, x first.
        const TMat44 product =
            MultiplyMatrices(MultiplyMatrices(RotationAboutX(std::sin(k.x * Deg), std::cos(k.x * Deg)),
                                              RotationAboutY(std::sin(k.y * Deg), std::cos(k.y * Deg))),
                             RotationAboutZ(std::sin(k.z * Deg), std::cos(k.z * Deg)));
        // This ties EulerMatrix to Rx·Ry·Rz, so the written-out reference is itself checked.
        ExpectMatrixNear(expected, product, 1e-6f);
    }
}

// At y = ±90° the x and z turns act about one axis; the quaternion must still be unit length and
// match the Euler matrix, within a looser 1e-4.
TEST(QuatFromEulerDeg, GimbalPoleStillRotatesByNinetyDegreesAboutY) {
    struct Case {
        const char* name;
        float x, y, z;
    } cases[] = {
        {"plus 90", 0, 90, 0},
        {"minus 90", 0, -90, 0},
        {"plus 90 with x and z", 30, 90, -20},
        {"minus 90 with x", -45, -90, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TQuatXyzw q = QuatFromEulerDeg(k.x, k.y, k.z);
        EXPECT_NEAR(1, std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w), 1e-6f);
        ExpectMatrixNear(EulerMatrix(k.x * Deg, k.y * Deg, k.z * Deg), RotationMatrixOf(q), 1e-4f);
    }
    const float h = std::sqrt(0.5f);
    // Plain 90° about y is (0, h, 0, h) with h = sqrt(0.5), and it turns z into x, as in the
    // rotation-direction test above.
    ExpectQuatNear({0, h, 0, h}, QuatFromEulerDeg(0, 90, 0), 1e-5f);
    ExpectXyzNear({1, 0, 0}, TransformPoint({0, 0, 1}, RotationMatrixOf(QuatFromEulerDeg(0, 90, 0))), 1e-5f);
}

TEST(ExtractEulerAngles, RoundTripsTheFramesEulerMatrix) {
    for (const EulerCase& k : EulerTable) {
        SCOPED_TRACE(k.name);
        const TXyz angles{k.x * Deg, k.y * Deg, k.z * Deg};
        TXyz extracted{-99, -99, -99};
        extracted = ExtractEulerAngles(EulerMatrix(angles.x, angles.y, angles.z));
        // 2e-4 radians is about 0.01 degrees.
        ExpectXyzNear(angles, extracted, 2e-4f);
    }
}

TEST(ExtractEulerAngles, NormalisesRowsAndUndoesAReflection) {
    const TXyz angles{0.3f, -0.4f, 1.2f};
    const TMat44 rotation = EulerMatrix(angles.x, angles.y, angles.z);
    // Only the upper-left 3×3 is changed. The 2.5 scale must be divided out row by row; negating
    // all three rows makes the determinant negative, a reflection, which extraction must undo to
    // recover the same angles.
    TMat44 scaled = rotation, negated = rotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            scaled.m[i][j] *= 2.5f;
            negated.m[i][j] = -negated.m[i][j];
        }
    struct Case {
        const char* name;
        TMat44 matrix;
    } cases[] = {{"scaled by 2.5", scaled}, {"all rows negated", negated}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectXyzNear(angles, ExtractEulerAngles(k.matrix), 1e-5f);
    }
}

// Angles are in radians. 270° about z is the same rotation as −90°, so halfway along the shorter
// path is −45°, −π/4, given in the extraction's range rather than as 135°.
TEST(EulerBlend, BlendsTheRotationNotTheAngles) {
    struct Case {
        const char* name;
        TXyz a, b;
        float t;
        TXyz expected;
    } cases[] = {
        {"half a quarter turn about z", {0, 0, 0}, {0, 0, Pi / 2}, 0.5f, {0, 0, Pi / 4}},
        {"half a quarter turn about x", {0, 0, 0}, {Pi / 2, 0, 0}, 0.5f, {Pi / 4, 0, 0}},
        {"quarter of -60 about y", {0, 0, 0}, {0, -Pi / 3, 0}, 0.25f, {0, -Pi / 12, 0}},
        // 270 degrees is -90 degrees: the shorter way goes backwards.
        {"270 about z goes the short way", {0, 0, 0}, {0, 0, 1.5f * Pi}, 0.5f, {0, 0, -Pi / 4}},
        {"t = 1 gives b's rotation", {0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, -0.6f}, 1, {-0.4f, 0.5f, -0.6f}},
        {"t = 0 gives a's rotation", {0.1f, 0.2f, 0.3f}, {-0.4f, 0.5f, -0.6f}, 0, {0.1f, 0.2f, 0.3f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ExpectXyzNear(k.expected, EulerBlend(k.a, k.b, k.t), 2e-4f);
    }
}

TEST(EulerBlend, ReturnsEqualTriplesUnchanged) {
    // Out of the range extraction would give, so only the shortcut keeps it.
    const TXyz a{4, 0, -5};
    const TXyz result = EulerBlend(a, a, 0.5f);
    EXPECT_TRUE(BitEqual(a, result));
}

// Compares bit patterns, not values: 0 and −0 are equal under == yet differ here, and a NaN,
// unequal to itself under ==, matches the same NaN.
TEST(BitEqual, TellsZeroFromMinusZero) {
    EXPECT_TRUE(BitEqual({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(BitEqual({0, 0, 0}, {-0.0f, 0, 0}));
    const float nan = std::nanf("");
    EXPECT_TRUE(BitEqual({nan, 0, 0}, {nan, 0, 0}));
}

}  // namespace
}  // namespace kzmv
