#pragma once
// Vectors, matrices and quaternions of 32-bit floats.
// One convention everywhere: points are row vectors, p' = p x M, the translation sits in
// row 3, and A x B applies A first.
#include <cstdint>

namespace kzmv {

struct TXyz {
    float x = 0, y = 0, z = 0;
};

struct TVector4f {
    float x = 0, y = 0, z = 0, w = 0;
};

// M[row][col]; element 4 * row + col of the 16.
struct TMat44 {
    float m[4][4] = {};
};

struct TQuatXyzw {
    float x = 0, y = 0, z = 0, w = 1;
};

struct TTexPoint {
    float s = 0, t = 0;
};

inline constexpr TMat44 IdentityMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr TMat44 ZeroMatrix{};
inline constexpr TXyz NullVector{};
inline constexpr TVector4f OriginPoint{0, 0, 0, 1};
inline constexpr TQuatXyzw IdentityQuaternion{0, 0, 0, 1};
inline constexpr float MatrixThreshold = 1e-40f;
inline constexpr float QuaternionThreshold = 1e-30f;

// Bit-for-bit equality: 0 and -0 differ, a NaN equals the same NaN. Inline for the searches
// that compare many vectors.
inline bool BitEqual(const TXyz& a, const TXyz& b) { return __builtin_memcmp(&a, &b, sizeof(TXyz)) == 0; }
// The same for matrices, inline for the pose update's cache checks.
inline bool BitEqualMatrices(const TMat44& a, const TMat44& b) {
    typedef std::uint64_t TRowBits __attribute__((vector_size(16)));
    TRowBits x[4], y[4];
    __builtin_memcpy(x, &a, sizeof x);
    __builtin_memcpy(y, &b, sizeof y);
    const TRowBits differences = (x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3]);
    return (differences[0] | differences[1]) == 0;
}

TMat44 RotationAboutX(float sine, float cosine);
TMat44 RotationAboutY(float sine, float cosine);
TMat44 RotationAboutZ(float sine, float cosine);
TMat44 MultiplyMatrices(const TMat44& a, const TMat44& b);
// The identity for a matrix whose determinant is below 1e-40 in magnitude.
TMat44 InverseOf(const TMat44& m);
// Inline, so that loops over many vectors keep the matrix at hand and skip what they drop.
inline TVector4f TransformXyzw(const TVector4f& v, const TMat44& m) {
    const auto row = [&](int j) { return v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j]; };
    return {row(0), row(1), row(2), row(3)};
}
TXyz TransformPoint(const TXyz& v, const TMat44& m);

TQuatXyzw QuatProduct(const TQuatXyzw& a, const TQuatXyzw& b);
// Unit length; a quaternion of magnitude at most 1e-30 becomes the identity.
TQuatXyzw Normalized(const TQuatXyzw& q);
TMat44 RotationMatrixOf(const TQuatXyzw& q);
TQuatXyzw SphericalBlend(const TQuatXyzw& a, const TQuatXyzw& b, float t);
// Rotates about x first, then y, then z (angles in degrees).
TQuatXyzw QuatFromEulerDeg(float x, float y, float z);
// Angles in radians of a rotation matrix, in the x-then-y-then-z order.
TXyz ExtractEulerAngles(const TMat44& m);
// The rotation between two Euler triples (radians), not the interpolated angles.
TXyz EulerBlend(const TXyz& a, const TXyz& b, float t);

inline TXyz operator+(const TXyz& a, const TXyz& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline TXyz operator-(const TXyz& a, const TXyz& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline TXyz operator*(const TXyz& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float Dot(const TXyz& a, const TXyz& b);
TXyz Cross(const TXyz& a, const TXyz& b);
float Length(const TXyz& v);

}  // namespace kzmv
