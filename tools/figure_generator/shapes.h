// Surface builders: lattices of points turned into triangles with outward
// winding, and the normals computed from them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "geometry.h"

namespace figure {

// How the normals of a group of triangles are made.
enum class Shading {
    Smooth,  // corners at one position share the mean of the faces around them
    Facet,   // every corner of the group takes the group's one face normal
};

// A rectangle of the texture, as (u, v) from u0, v0 to u1, v1.
struct UvRect {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// A (cols + 1) x (rows + 1) lattice of points with a texture point each.
// Quads whose two corners coincide (poles) become single triangles.
struct Grid {
    int cols = 0, rows = 0;
    std::vector<Vec3> points;
    std::vector<double> u, v;

    Grid(int c, int r);
    std::size_t index(int col, int row) const { return row * (cols + 1) + col; }
    Vec3& at(int col, int row) { return points[index(col, row)]; }
    const Vec3& at(int col, int row) const { return points[index(col, row)]; }
    // Texture points spread evenly over rect, u along columns, v along rows.
    void spreadUv(const UvRect& rect);
};

// How a grid is shaded: smooth, with hard edges along the lattice rows
// whose bit is set in `creases` (bit r: row r), or every quad flat.
struct GridShading {
    unsigned creases = 0;
    bool facetQuads = false;
};

// Collects the triangles of one texture run, then computes their normals.
class RunBuilder {
public:
    explicit RunBuilder(std::string material) : material_(std::move(material)) {}

    int addGroup(Shading shading);
    // Adds the grid's quads, wound to face away from `inside`.
    void addGrid(int bone, const Grid& grid, Vec3 inside, GridShading shading = {});
    std::size_t triangleCount() const { return triangles_.size(); }
    // Positions snapped to four decimals, normals made, winding as built.
    Run finish() const;

private:
    struct RawCorner {
        Vec3 p;
        double u, v;
    };
    struct RawTriangle {
        int bone;
        int group;
        std::array<RawCorner, 3> c;
    };
    // Adds triangles; the ones added since `first` are flipped as a whole when
    // they face `inside` rather than away from it.
    void orient(std::size_t first, Vec3 inside);
    void add(int bone, int group, RawCorner a, RawCorner b, RawCorner c);

    std::string material_;
    std::vector<Shading> groups_;
    std::vector<RawTriangle> triangles_;
};

// One cross-section of a loft: distance along the axis and the two half-sizes.
struct Section {
    double t, a, b;
};

struct Axis {
    Vec3 origin, dir, e1, e2;  // dir, e1, e2 right-handed and orthonormal
};

// A lofted tube: `segments` columns around, one row between neighbouring
// sections. Cross-sections are superellipses |x/a|^n + |y/b|^n = 1; a section
// of size zero is a pole. Column `segments` repeats column 0.
Grid loft(const Axis& axis, std::span<const Section> sections, int segments, double n, double phase = 0.0);

}  // namespace figure
