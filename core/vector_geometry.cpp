/*
 * Implements the matrix, quaternion and Euler-angle routines on 32-bit floats under the header's
 * row-vector convention. Inversion goes through cofactors in double and returns the identity for a
 * near-singular matrix. Rotations pass through quaternions: Euler triples become quaternion
 * products, quaternions become rotation matrices, and matrices yield Euler angles again.
 * EulerBlend chains these, converting angles to quaternions, blending them on the sphere and
 * extracting angles from the result.
 */
#include "core/vector_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kzmv {

// Positive s turns y toward z: with s = 1 and c = 0 the point (0, 1, 0) maps to (0, 0, 1); the Y
// and Z versions turn z toward x and x toward y.
TMat44 RotationAboutX(float s, float c) {
    TMat44 r = IdentityMatrix;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

TMat44 RotationAboutY(float s, float c) {
    TMat44 r = IdentityMatrix;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

TMat44 RotationAboutZ(float s, float c) {
    TMat44 r = IdentityMatrix;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

TMat44 MultiplyMatrices(const TMat44& a, const TMat44& b) {
    // R[i][j] = ((A[i][0] B[0][j] + A[i][1] B[1][j]) + A[i][2] B[2][j]) + A[i][3] B[3][j], a whole
    // row of R at a time: each lane does the element's operations in that order.
    typedef float TRow __attribute__((vector_size(16)));
    TRow rows[4];
    // The rows of b reach the vector lanes by memcpy, which assumes neither the vector type's
    // alignment nor that it may alias a float array.
    std::memcpy(rows, &b.m[0][0], sizeof rows);
    TMat44 r;
    for (int i = 0; i < 4; ++i) {
        const TRow row = rows[0] * a.m[i][0] + rows[1] * a.m[i][1] + rows[2] * a.m[i][2] + rows[3] * a.m[i][3];
        std::memcpy(r.m[i], &row, sizeof row);
    }
    return r;
}

namespace {

// Determinant of the 3 x 3 minor that leaves out row `row` and column `col`, in double: a
// determinant just above the threshold is far below the smallest normal float, and its
// reciprocal above the largest one.
double Minor(const TMat44& m, int row, int col) {
    int r[3], c[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != row) r[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j)
        if (j != col) c[k++] = j;
    auto e = [&](int i, int j) { return double(m.m[r[i]][c[j]]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

double Cofactor(const TMat44& m, int row, int col) {
    const double minor = Minor(m, row, col);
    return ((row + col) % 2 == 0) ? minor : -minor;
}

}  // namespace

TMat44 InverseOf(const TMat44& m) {
    double det = 0;
    for (int j = 0; j < 4; ++j) det += m.m[0][j] * Cofactor(m, 0, j);
    // The determinant comes from expanding along row 0 in double; a singular input such as
    // ZeroMatrix gives det 0 and so the identity, not an error.
    if (std::fabs(det) < MatrixThreshold) return IdentityMatrix;
    const double scale = 1.0 / det;
    TMat44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(Cofactor(m, j, i) * scale);  // adjugate: transposed
    return r;
}

TXyz TransformPoint(const TXyz& v, const TMat44& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

TQuatXyzw QuatProduct(const TQuatXyzw& a, const TQuatXyzw& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

TQuatXyzw Normalized(const TQuatXyzw& q) {
    const float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (m > QuaternionThreshold) return {q.x / m, q.y / m, q.z / m, q.w / m};
    return IdentityQuaternion;
}

TMat44 RotationMatrixOf(const TQuatXyzw& quat) {
    // Normalising first lets a non-unit quaternion still give a pure rotation; one of near-zero
    // magnitude gives the identity matrix.
    const TQuatXyzw q = Normalized(quat);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    TMat44 r = IdentityMatrix;
    r.m[0][0] = 1 - 2 * (y * y + z * z);
    r.m[0][1] = 2 * (x * y + z * w);
    r.m[0][2] = 2 * (x * z - y * w);
    r.m[1][0] = 2 * (x * y - z * w);
    r.m[1][1] = 1 - 2 * (x * x + z * z);
    r.m[1][2] = 2 * (y * z + x * w);
    r.m[2][0] = 2 * (x * z + y * w);
    r.m[2][1] = 2 * (y * z - x * w);
    r.m[2][2] = 1 - 2 * (x * x + y * y);
    return r;
}

TQuatXyzw SphericalBlend(const TQuatXyzw& a, const TQuatXyzw& source, float t) {
    TQuatXyzw b = source;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so flipping b when the dot is negative blends along the
    // shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float s0, s1;
    // In float, 1 - d near 1 is either 0 or at least about 6e-8, so the linear weights take over
    // only once d reaches 1, including a rounding above 1 where acos would give NaN.
    if (1 - d > QuaternionThreshold) {
        const float omega = std::acos(d);
        const float sinOmega = std::sin(omega);
        // Example: d = 0.5 gives omega = pi/3 and sin(omega) about 0.866, so at t = 0.5 both
        // weights are about 0.577.
        s0 = std::sin((1 - t) * omega) / sinOmega;
        s1 = std::sin(t * omega) / sinOmega;
    } else {
        s0 = 1 - t;
        s1 = t;
    }
    return Normalized({s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w});
}

namespace {

constexpr double DegreesToRadians = 3.14159265358979323846 / 180.0;

TQuatXyzw AxisQuaternion(const TXyz& axis, float degrees) {
    const double half = degrees * DegreesToRadians / 2;
    const float s = static_cast<float>(std::sin(half));
    return {axis.x * s, axis.y * s, axis.z * s, static_cast<float>(std::cos(half))};
}

TQuatXyzw EulerProduct(float x, float y, float z) {
    return QuatProduct(AxisQuaternion({0, 0, 1}, z),
                       QuatProduct(AxisQuaternion({0, 1, 0}, y), AxisQuaternion({1, 0, 0}, x)));
}

}  // namespace

TQuatXyzw QuatFromEulerDeg(float x, float y, float z) {
    // Straight up or down about y the three angles lose a degree of freedom; blending the two
    // neighbouring orientations keeps the result well defined.
    if (std::fabs(std::fabs(y) - 90.0f) <= QuaternionThreshold) {
        // The float test with a 1e-30 tolerance lets only y of exactly plus or minus 90 take this
        // path; the neighbours lie 0.001 degrees to either side and t = 0.5 takes their midpoint.
        return SphericalBlend(EulerProduct(x, y - 0.001f, z), EulerProduct(x, y + 0.001f, z), 0.5f);
    }
    return EulerProduct(x, y, z);
}

float Dot(const TXyz& a, const TXyz& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TXyz Cross(const TXyz& a, const TXyz& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const TXyz& v) { return std::sqrt(Dot(v, v)); }

namespace {

TXyz Row(const TMat44& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

TXyz Unit(const TXyz& v) {
    const float len = Length(v);
    return len > 0 ? v * (1.0f / len) : v;
}

}  // namespace

TXyz ExtractEulerAngles(const TMat44& source) {
    // Orthonormalise the rows (Gram-Schmidt), then undo a reflection.
    TXyz r0 = Unit(Row(source, 0));
    // Gram-Schmidt removes scale and shear: each row loses its components along the rows before it
    // and is rescaled to unit length.
    TXyz r1 = Unit(Row(source, 1) - r0 * Dot(r0, Row(source, 1)));
    TXyz r2 = Row(source, 2);
    r2 = Unit(r2 - r0 * Dot(r0, r2) - r1 * Dot(r1, r2));
    // A negative triple product marks a reflection; negating all three rows flips the
    // determinant's sign back.
    if (Dot(Cross(r0, r1), r2) < 0) {
        r0 = r0 * -1.0f;
        r1 = r1 * -1.0f;
        r2 = r2 * -1.0f;
    }
    // Clamped because rounding can leave -r0.z just outside [-1, 1], where asin gives NaN.
    const float ry = std::asin(std::clamp(-r0.z, -1.0f, 1.0f));
    if (std::cos(ry) != 0) return {std::atan2(r1.z, r2.z), ry, std::atan2(r0.y, r0.x)};
    // With cos(ry) at 0, x and z turn about the same axis, so z is set to 0 and the remaining turn
    // is read into x from r1.
    return {std::atan2(r1.x, r1.y), ry, 0};
}

TXyz EulerBlend(const TXyz& a, const TXyz& b, float t) {
    // Equal triples skip the round trip through quaternions, which would change them by rounding
    // and could wrap them into other ranges.
    if (BitEqual(a, b)) return a;
    constexpr float ToDegrees = 57.29578f;
    const TQuatXyzw qa = QuatFromEulerDeg(a.x * ToDegrees, a.y * ToDegrees, a.z * ToDegrees);
    const TQuatXyzw qb = QuatFromEulerDeg(b.x * ToDegrees, b.y * ToDegrees, b.z * ToDegrees);
    return ExtractEulerAngles(RotationMatrixOf(SphericalBlend(qa, qb, t)));
}

}  // namespace kzmv
