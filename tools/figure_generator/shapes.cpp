/*
 * Turns point lattices into textured triangles that carry normals. loft samples superellipse
 * cross-sections along an axis into a Grid. RunBuilder::addGrid splits each lattice quad into two
 * triangles, assigns shading groups and flips the new batch as a whole to face away from an inside
 * point. finish then sums area-weighted face normals per group and emits Corners. Groups and
 * triangles only accumulate, so every addGrid call must come before finish to be included.
 */
#include "shapes.h"

#include <cassert>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace figure {

// Each of the three per-point vectors holds (c+1)*(r+1) entries, one per lattice point, with the
// last column and row closing the lattice.
Grid::Grid(int c, int r) : cols(c), rows(r), points((c + 1) * (r + 1)), u((c + 1) * (r + 1)), v((c + 1) * (r + 1)) {}

void Grid::spreadUv(const UvRect& rect) {
    for (int row = 0; row <= rows; ++row)
        for (int col = 0; col <= cols; ++col) {
            // Linear in col/cols, computed in double. With cols 4 and the full rect, col 1 gets u
            // 0.25.
            u[index(col, row)] = rect.u0 + (rect.u1 - rect.u0) * col / cols;
            v[index(col, row)] = rect.v0 + (rect.v1 - rect.v0) * row / rows;
        }
}

int RunBuilder::addGroup(Shading shading) {
    groups_.push_back(shading);
    return static_cast<int>(groups_.size()) - 1;
}

void RunBuilder::add(int bone, int group, RawCorner a, RawCorner b, RawCorner c) {
    // Positions are snapped before the equality test, so corners that meet only after rounding to
    // four decimals also drop the triangle.
    a.p = snap4(a.p);
    b.p = snap4(b.p);
    c.p = snap4(c.p);
    auto same = [](Vec3 p, Vec3 q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    if (same(a.p, b.p) || same(b.p, c.p) || same(a.p, c.p)) return;  // a pole's quad half
    triangles_.push_back({bone, group, {a, b, c}});
}

void RunBuilder::orient(std::size_t first, Vec3 inside) {
    double facing = 0;
    for (std::size_t i = first; i < triangles_.size(); ++i) {
        const auto& c = triangles_[i].c;
        const Vec3 n = cross(c[1].p - c[0].p, c[2].p - c[0].p);
        const Vec3 centroid = (c[0].p + c[1].p + c[2].p) * (1.0 / 3.0);
        facing += dot(n, centroid - inside);
    }
    // A zero total keeps the winding as built. Otherwise the batch is flipped as a whole, so one
    // grid never ends up with mixed winding.
    if (facing >= 0) return;
    for (std::size_t i = first; i < triangles_.size(); ++i) std::swap(triangles_[i].c[1], triangles_[i].c[2]);
}

void RunBuilder::addGrid(int bone, const Grid& grid, Vec3 inside, GridShading shading) {
    const std::size_t first = triangles_.size();
    int smooth = -1;
    for (int row = 0; row < grid.rows; ++row) {
        // A new smooth group starts at row 0 and at every row whose crease bit is set. Rows on
        // either side of such a boundary never share normals, which leaves a hard edge there.
        if (!shading.facetQuads && (row == 0 || (shading.creases >> row & 1u))) smooth = addGroup(Shading::Smooth);
        for (int col = 0; col < grid.cols; ++col) {
            auto corner = [&](int c, int r) {
                const std::size_t i = grid.index(c, r);
                return RawCorner{grid.points[i], grid.u[i], grid.v[i]};
            };
            // With facetQuads, each quad gets its own Facet group, so its two triangles share one
            // flat normal.
            const int group = smooth >= 0 ? smooth : addGroup(Shading::Facet);
            const RawCorner p00 = corner(col, row), p10 = corner(col + 1, row);
            const RawCorner p11 = corner(col + 1, row + 1), p01 = corner(col, row + 1);
            add(bone, group, p00, p10, p11);
            add(bone, group, p00, p11, p01);
        }
    }
    orient(first, inside);
}

Run RunBuilder::finish() const {
    // Area-weighted sums of face normals: per group for facets, per group and
    // position for smooth groups.
    using Key = std::tuple<int, double, double, double>;
    // Keyed by exact snapped coordinates. The seam column and a pole's repeated points land on the
    // same key, so they share one averaged normal within their group.
    std::map<Key, Vec3> smoothSums;
    std::vector<Vec3> facetSums(groups_.size());
    auto keyOf = [](int group, Vec3 p) { return Key{group, p.x, p.y, p.z}; };
    for (const RawTriangle& t : triangles_) {
        const Vec3 n = cross(t.c[1].p - t.c[0].p, t.c[2].p - t.c[0].p);
        if (groups_[t.group] == Shading::Facet) {
            facetSums[t.group] = facetSums[t.group] + n;
            continue;
        }
        for (const RawCorner& c : t.c) {
            Vec3& sum = smoothSums[keyOf(t.group, c.p)];
            sum = sum + n;
        }
    }
    Run run{material_, {}};
    run.triangles.reserve(triangles_.size());
    for (const RawTriangle& t : triangles_) {
        Triangle out;
        for (int k = 0; k < 3; ++k) {
            const RawCorner& c = t.c[k];
            const Vec3 sum =
                groups_[t.group] == Shading::Facet ? facetSums[t.group] : smoothSums.at(keyOf(t.group, c.p));
            // Normals and texture points are snapped to four decimals as well, matching the
            // precision of the corner lines that are written out.
            out.corners[k] = Corner{t.bone, c.p, snap4(normalized(sum)), snap4(c.u), snap4(c.v)};
        }
        run.triangles.push_back(out);
    }
    return run;
}

Grid loft(const Axis& axis, std::span<const Section> sections, int segments, double n, double phase) {
    assert(sections.size() >= 2 && segments >= 3);
    Grid grid(segments, static_cast<int>(sections.size()) - 1);
    // Signed power 2/n. Example: n = 4 and cos 0.5 give 0.5^0.5 ≈ 0.707, squaring the section off;
    // n = 2 leaves the ellipse unchanged.
    auto power = [n](double c) { return std::copysign(std::pow(std::abs(c), 2.0 / n), c); };
    for (int row = 0; row <= grid.rows; ++row) {
        const Section& s = sections[row];
        for (int col = 0; col < segments; ++col) {
            const double theta = phase + 2.0 * std::numbers::pi * col / segments;
            const double ca = s.a == 0 ? 0.0 : s.a * power(std::cos(theta));
            const double cb = s.b == 0 ? 0.0 : s.b * power(std::sin(theta));
            grid.at(col, row) = axis.origin + axis.dir * s.t + axis.e1 * ca + axis.e2 * cb;
        }
        // Copying column 0 makes the seam points bit-identical, which finish needs to merge smooth
        // normals across the seam.
        grid.at(segments, row) = grid.at(0, row);
    }
    // A default UvRect spans the whole texture, 0..1 in u and v.
    grid.spreadUv({});
    return grid;
}

}  // namespace figure
