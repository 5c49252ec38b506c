// Ray and silhouette queries of the base mesh, over the triangles of all its mesh objects.
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "meshes/base_mesh.h"

namespace kzmv {

namespace {

// Moller-Trumbore: hits in front of the start (t >= 0), both faces.
bool RayHitsTriangle(const TXyz& start, const TXyz& direction, const TXyz& a, const TXyz& b, const TXyz& c, TXyz& hit,
                     TXyz& normal) {
    const TXyz e1 = b - a;
    const TXyz e2 = c - a;
    const TXyz p = Cross(direction, e2);
    const float det = Dot(e1, p);
    // A determinant near zero means the ray runs parallel to the triangle's plane.
    if (std::fabs(det) < 1e-12f) return false;
    const float inverse = 1.0f / det;
    const TXyz s = start - a;
    const float u = Dot(s, p) * inverse;
    // u and v are barycentric weights; the hit lies inside only when both are at least 0 and their
    // sum is at most 1.
    if (u < 0 || u > 1) return false;
    const TXyz q = Cross(s, e1);
    const float v = Dot(direction, q) * inverse;
    if (v < 0 || u + v > 1) return false;
    const float t = Dot(e2, q) * inverse;
    // t is measured in multiples of the unnormalised direction; negative t lies behind the start.
    if (t < 0) return false;
    hit = start + direction * t;
    const TXyz n = Cross(e1, e2);
    const float length = Length(n);
    // A degenerate triangle gives a zero-length normal, which is returned as it is rather than
    // divided by zero.
    normal = length > 0 ? n * (1.0f / length) : n;
    return true;
}

TXyz Xyz(const TVector4f& v) { return {v.x, v.y, v.z}; }

}  // namespace

bool TBaseMesh::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* hitPoint,
                             TVector4f* hitNormal) {
    // The triangles come back as a flat list, three corners per triangle.
    const std::unique_ptr<TAffineVectorList> corners = MeshObjects().ExtractTriangles(nullptr, nullptr);
    // The start is transformed with w 1, as a point, and the direction below with w 0, so the
    // translation does not apply to it.
    const TXyz start = Xyz(AbsoluteToLocal({rayStart.x, rayStart.y, rayStart.z, 1}));
    const TXyz direction = Xyz(AbsoluteToLocal({rayVector.x, rayVector.y, rayVector.z, 0}));
    float best = -1;
    TXyz bestPoint, bestNormal;
    // The i + 2 bound skips a trailing incomplete triangle.
    for (int i = 0; i + 2 < corners->Count(); i += 3) {
        TXyz hit, normal;
        if (!RayHitsTriangle(start, direction, corners->ItemAt(i), corners->ItemAt(i + 1), corners->ItemAt(i + 2), hit,
                             normal))
            continue;
        const TXyz offset = hit - start;
        // Squared distances are enough to order the hits, so no square root is taken.
        const float d = Dot(offset, offset);
        // A negative best means no hit yet; on equal distances the first triangle found is kept.
        if (best < 0 || d < best) {
            best = d;
            bestPoint = hit;
            bestNormal = normal;
        }
    }
    if (best < 0) return false;
    if (hitPoint != nullptr) *hitPoint = LocalToAbsolute({bestPoint.x, bestPoint.y, bestPoint.z, 1});
    if (hitNormal != nullptr) {
        TVector4f n = LocalToAbsolute({bestNormal.x, bestNormal.y, bestNormal.z, 0});
        // With inverted orientation the normal is flipped to match the winding the mesh is drawn
        // with.
        if (NormalsOrientation() == TMeshNormalsOrientation::mnoInvert) n = {-n.x, -n.y, -n.z, 0};
        *hitNormal = n;
    }
    return true;
}

namespace {

// Positions are compared bit for bit, so corners written identically share their edges.
using TPositionKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

TPositionKey KeyOf(const TXyz& p) {
    std::uint32_t x, y, z;
    // Bitwise keys treat 0.0 and -0.0 as different positions, so such corners do not share edges.
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    std::memcpy(&z, &p.z, 4);
    return {x, y, z};
}

struct EdgeFaces {
    int corner0 = -1, corner1 = -1;  // the edge's corners in the triangle list
    // faces counts the triangles using the edge; facing counts those among them that face the
    // viewpoint.
    int faces = 0;
    int facing = 0;
};

}  // namespace

TSilhouette TBaseMesh::BuildSilhouette(const TSilhouetteParameters& parameters) {
    const std::unique_ptr<TAffineVectorList> corners = MeshObjects().ExtractTriangles(nullptr, nullptr);
    std::map<std::pair<TPositionKey, TPositionKey>, EdgeFaces> edges;
    for (int i = 0; i + 2 < corners->Count(); i += 3) {
        const TXyz& a = corners->ItemAt(i);
        // A triangle faces the viewpoint when its winding normal points toward SeenFrom.
        const bool facing =
            Dot(Cross(corners->ItemAt(i + 1) - a, corners->ItemAt(i + 2) - a), parameters.SeenFrom - a) > 0;
        for (int k = 0; k < 3; ++k) {
            const int c0 = i + k, c1 = i + (k + 1) % 3;
            TPositionKey k0 = KeyOf(corners->ItemAt(c0)), k1 = KeyOf(corners->ItemAt(c1));
            // The two keys are ordered so an edge reached from either direction maps to one entry.
            if (k1 < k0) std::swap(k0, k1);
            EdgeFaces& edge = edges[{k0, k1}];
            if (edge.faces == 0) {
                // The first triangle's corners stand for the edge in the output.
                edge.corner0 = c0;
                edge.corner1 = c1;
            }
            ++edge.faces;
            if (facing) ++edge.facing;
        }
    }
    TSilhouette silhouette;
    for (const auto& [key, edge] : edges) {
        // An edge lies between faces when at least one of its triangles faces the viewpoint and at
        // least one does not.
        const bool between = edge.facing > 0 && edge.facing < edge.faces;
        // An open edge has a single triangle, which faces the viewpoint.
        const bool open = edge.faces == 1 && edge.facing == 1;
        if (!between && !open) continue;
        for (const int corner : {edge.corner0, edge.corner1}) {
            // Every edge gets two new vertices of its own, so indices simply run 0, 1, 2, 3 and
            // nothing is shared.
            silhouette.Indices.push_back(static_cast<int>(silhouette.Vertices.size()));
            silhouette.Vertices.push_back(corners->ItemAt(corner));
        }
    }
    return silhouette;
}

}  // namespace kzmv
