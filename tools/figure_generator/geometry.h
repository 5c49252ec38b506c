// Small vector toolkit and the triangle records the figure is built from.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace figure {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : Vec3{0, 0, 1};
}

// Rounds to the four decimals the model text keeps, dropping negative zero, so
// that equal written values are equal numbers and the reverse.
inline double snap4(double v) {
    const double r = std::nearbyint(v * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}
inline Vec3 snap4(Vec3 v) { return {snap4(v.x), snap4(v.y), snap4(v.z)}; }

// One corner as written: bone, model-space position, unit normal, texture point.
struct Corner {
    int bone = 0;
    Vec3 position;
    Vec3 normal;
    double u = 0, v = 0;
};

struct Triangle {
    std::array<Corner, 3> corners;
};

// A run of triangles that name one texture, in the order they are written.
struct Run {
    std::string material;
    std::vector<Triangle> triangles;
};

}  // namespace figure
