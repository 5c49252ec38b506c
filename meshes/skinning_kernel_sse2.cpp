// The skinning kernel built for SSE2: 4 vertices a register. CMake compiles this file with the
// flags of that instruction set; only processors that have it may call into it.
#include "meshes/skinning_kernel_body.h"

namespace kzmv::skinning_kernels {

void TransformRunSse2(const TMat44& pose, const TBindSpaceColumns& bind, int first, int count, TXyz* positions,
                      TXyz* normals, bool normalize) {
    TransformRunWith<4>(pose, bind, first, count, positions, normals, normalize);
}

}  // namespace kzmv::skinning_kernels
