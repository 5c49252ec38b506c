#pragma once
// The one body of every skinning kernel, written with the compiler's vector types so that it
// compiles for any width: skinning_kernel_<isa>.cpp includes it in a translation unit built
// for that instruction set, and all of it has internal linkage there, so no version can stand
// in for another at link time. For the same reason the body calls no inline function of a
// library header (std::sqrt, std::memcpy): a copy of one compiled here for a wider set could
// be the one the linker keeps for the whole program.
//
// Each lane performs the scalar formulas of the deformation, operation for operation:
//   position  = ((x m00 + y m10) + z m20) + m30, and likewise for columns 1 and 2;
//   direction = (nx m00 + ny m10) + nz m20, and likewise;
//   squared   = (dx dx + dy dy) + dz dz;  normal = direction when squared is 0, otherwise
//   direction x (1 / sqrt(squared)),
// with true square roots and divisions and, since the build forbids contraction, no fused
// multiply-adds. Only the layout differs: vertices are read from columns and written back as
// x, y, z triples, which the two shuffles per output register rearrange without arithmetic.
#include <utility>

#include "meshes/skinning_kernels.h"

#include <immintrin.h>

namespace kzmv {
namespace {

// W floats in one register. (A member typedef, since an alias template would drop the vector
// attribute.)
template <int W>
struct TVectorTypes {
    typedef float Lanes __attribute__((vector_size(4 * W)));
};
template <int W>
using TLanes = typename TVectorTypes<W>::Lanes;

template <int W>
inline TLanes<W> Load(const float* from) {
    TLanes<W> v;
    __builtin_memcpy(&v, from, sizeof v);
    return v;
}

template <int W>
inline TLanes<W> Splat(float value) {
    TLanes<W> v;
    for (int k = 0; k < W; ++k) v[k] = value;
    return v;
}

template <int W>
inline TLanes<W> SquareRoot(TLanes<W> v) {
#if defined(__AVX512F__)
    // Every lane selected; the zero-masking form spares GCC 12 a false warning in its header.
    if constexpr (W == 16) return TLanes<W>(_mm512_maskz_sqrt_ps(__mmask16(0xFFFF), __m512(v)));
#endif
#if defined(__AVX__)
    if constexpr (W == 8) return TLanes<W>(_mm256_sqrt_ps(__m256(v)));
#endif
    if constexpr (W == 4) {
        return TLanes<W>(_mm_sqrt_ps(__m128(v)));
    } else {
        // A width this translation unit was not built for: lane by lane, the same roots.
        TLanes<W> roots;
        for (int k = 0; k < W; ++k) roots[k] = __builtin_sqrtf(v[k]);
        return roots;
    }
}

// Lane k of output register `Block` holds element e = Block * W + k of the x, y, z triples:
// component e % 3 of vertex e / 3. The first shuffle takes the x and y of each lane from the
// first and second operand (index + W); the second fills in the z from its second operand.
template <int W, int Block, bool FillZ>
constexpr int TripleLane(int k) {
    const int element = Block * W + k, vertex = element / 3, component = element % 3;
    if (!FillZ) return component == 0 ? vertex : component == 1 ? vertex + W : k;
    return component == 2 ? vertex + W : k;
}

template <int W, int Block, std::size_t... K>
inline void StoreTripleBlock(float* to, TLanes<W> x, TLanes<W> y, TLanes<W> z, std::index_sequence<K...>) {
    const TLanes<W> xy = __builtin_shufflevector(x, y, TripleLane<W, Block, false>(int(K))...);
    const TLanes<W> xyz = __builtin_shufflevector(xy, z, TripleLane<W, Block, true>(int(K))...);
    __builtin_memcpy(to + Block * W, &xyz, sizeof xyz);
}

// W vertices' x, y, z as 3 W consecutive floats.
template <int W>
inline void StoreTriples(float* to, TLanes<W> x, TLanes<W> y, TLanes<W> z) {
    constexpr auto lanes = std::make_index_sequence<W>();
    StoreTripleBlock<W, 0>(to, x, y, z, lanes);
    StoreTripleBlock<W, 1>(to, x, y, z, lanes);
    StoreTripleBlock<W, 2>(to, x, y, z, lanes);
}

struct TPoseColumns {
    float m00, m01, m02, m10, m11, m12, m20, m21, m22, m30, m31, m32;
};

// The scalar formulas, for runs shorter than the narrowest register.
template <bool Normalize>
inline void TransformOne(const TPoseColumns& m, const TBindSpaceColumns& bind, int i, TXyz& position, TXyz& normal) {
    const float x = bind.x[i], y = bind.y[i], z = bind.z[i];
    position = {x * m.m00 + y * m.m10 + z * m.m20 + m.m30, x * m.m01 + y * m.m11 + z * m.m21 + m.m31,
                x * m.m02 + y * m.m12 + z * m.m22 + m.m32};
    const float nx = bind.nx[i], ny = bind.ny[i], nz = bind.nz[i];
    const TXyz direction{nx * m.m00 + ny * m.m10 + nz * m.m20, nx * m.m01 + ny * m.m11 + nz * m.m21,
                         nx * m.m02 + ny * m.m12 + nz * m.m22};
    if (!Normalize) {
        normal = direction;
        return;
    }
    const float squared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    if (squared == 0) {
        normal = direction;
        return;
    }
    const float scale = 1.0f / __builtin_sqrtf(squared);
    normal = {direction.x * scale, direction.y * scale, direction.z * scale};
}

// A run of `count` vertices: whole registers of W, then the last W vertices of the run once more
// as one register ending at its end (the vertices it repeats get the same values again), so no
// vertex of a run of W or more takes the scalar path. A shorter run goes to half the width; only
// runs of fewer than 4 vertices take the scalar formulas.
template <int W, bool Normalize>
inline void TransformRunOf(const TMat44& pose, const TBindSpaceColumns& bind, int first, int count, TXyz* positions,
                           TXyz* normals) {
    if (count < W) {
        if constexpr (W > 4) {
            TransformRunOf<W / 2, Normalize>(pose, bind, first, count, positions, normals);
        } else {
            const TPoseColumns m{pose.m[0][0], pose.m[0][1], pose.m[0][2], pose.m[1][0], pose.m[1][1], pose.m[1][2],
                                 pose.m[2][0], pose.m[2][1], pose.m[2][2], pose.m[3][0], pose.m[3][1], pose.m[3][2]};
            for (int k = 0; k < count; ++k) TransformOne<Normalize>(m, bind, first + k, positions[k], normals[k]);
        }
        return;
    }
    using V = TLanes<W>;
    const V m00 = Splat<W>(pose.m[0][0]), m01 = Splat<W>(pose.m[0][1]), m02 = Splat<W>(pose.m[0][2]);
    const V m10 = Splat<W>(pose.m[1][0]), m11 = Splat<W>(pose.m[1][1]), m12 = Splat<W>(pose.m[1][2]);
    const V m20 = Splat<W>(pose.m[2][0]), m21 = Splat<W>(pose.m[2][1]), m22 = Splat<W>(pose.m[2][2]);
    const V m30 = Splat<W>(pose.m[3][0]), m31 = Splat<W>(pose.m[3][1]), m32 = Splat<W>(pose.m[3][2]);
    float* const positionOut = &positions->x;
    float* const normalOut = &normals->x;
    const auto transformBlock = [&](int k) {
        const int i = first + k;
        const V x = Load<W>(bind.x + i), y = Load<W>(bind.y + i), z = Load<W>(bind.z + i);
        StoreTriples<W>(positionOut + 3 * k, x * m00 + y * m10 + z * m20 + m30, x * m01 + y * m11 + z * m21 + m31,
                        x * m02 + y * m12 + z * m22 + m32);
        const V nx = Load<W>(bind.nx + i), ny = Load<W>(bind.ny + i), nz = Load<W>(bind.nz + i);
        const V dx = nx * m00 + ny * m10 + nz * m20;
        const V dy = nx * m01 + ny * m11 + nz * m21;
        const V dz = nx * m02 + ny * m12 + nz * m22;
        if constexpr (!Normalize) {
            StoreTriples<W>(normalOut + 3 * k, dx, dy, dz);
        } else {
            const V squared = dx * dx + dy * dy + dz * dz;
            const V scale = 1.0f / SquareRoot<W>(squared);
            const auto keep = squared == 0;
            StoreTriples<W>(normalOut + 3 * k, keep ? dx : dx * scale, keep ? dy : dy * scale, keep ? dz : dz * scale);
        }
    };
    int k = 0;
    for (; k + W <= count; k += W) transformBlock(k);
    if (k < count) transformBlock(count - W);
}

template <int W>
void TransformRunWith(const TMat44& pose, const TBindSpaceColumns& bind, int first, int count, TXyz* positions,
                      TXyz* normals, bool normalize) {
    if (normalize)
        TransformRunOf<W, true>(pose, bind, first, count, positions, normals);
    else
        TransformRunOf<W, false>(pose, bind, first, count, positions, normals);
}

}  // namespace
}  // namespace kzmv
