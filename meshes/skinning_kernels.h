#pragma once
// The inner loop of the single-influence deformation: a run of vertices bound to one bone,
// carried from the bone's space into model space. One build holds a version of it for each
// vector width x86-64 processors offer (SSE2, AVX2, AVX-512); the widest one the processor
// runs is used. Every version performs, for every vertex, the operations of the plain
// formulas in their order (see skinning_kernel_body.h), so all give the same bits.
#include <span>

#include "core/vector_geometry.h"

namespace kzmv {

// Bone-space positions and normals of a mesh's vertices, one float array per coordinate.
struct TBindSpaceColumns {
    const float* x = nullptr;
    const float* y = nullptr;
    const float* z = nullptr;
    const float* nx = nullptr;
    const float* ny = nullptr;
    const float* nz = nullptr;
};

// Vertices first .. first + count - 1 of `bind`, through `pose`: positions[k] := the point
// (x, y, z) x pose, normals[k] := the direction (nx, ny, nz) x pose (no translation), made unit
// length when `normalize` unless its length is zero. Writes nothing else.
using TSkinRunFunction = void (*)(const TMat44& pose, const TBindSpaceColumns& bind, int first, int count,
                                  TXyz* positions, TXyz* normals, bool normalize);

struct TSkinningKernel {
    const char* Name;
    TSkinRunFunction TransformRun;
};

// The versions this processor can run, the widest first.
std::span<const TSkinningKernel> SkinningKernelsOnThisMachine();
// The widest of them, the one deformations use unless told otherwise.
const TSkinningKernel& BestSkinningKernel();

// The versions, each built for its instruction set; call only those the processor has.
namespace skinning_kernels {
void TransformRunSse2(const TMat44&, const TBindSpaceColumns&, int, int, TXyz*, TXyz*, bool);
void TransformRunAvx2(const TMat44&, const TBindSpaceColumns&, int, int, TXyz*, TXyz*, bool);
void TransformRunAvx512(const TMat44&, const TBindSpaceColumns&, int, int, TXyz*, TXyz*, bool);
}  // namespace skinning_kernels

}  // namespace kzmv
