#include "meshes/skinning_kernels.h"

#include <vector>

namespace kzmv {

std::span<const TSkinningKernel> SkinningKernelsOnThisMachine() {
    static const std::vector<TSkinningKernel> kernels = [] {
        std::vector<TSkinningKernel> found;
        // The processor's feature bits, with the operating system's consent to save the wider
        // registers, as the compiler's runtime reads them.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f")) found.push_back({"AVX-512", skinning_kernels::TransformRunAvx512});
        if (__builtin_cpu_supports("avx2")) found.push_back({"AVX2", skinning_kernels::TransformRunAvx2});
        found.push_back({"SSE2", skinning_kernels::TransformRunSse2});  // every x86-64 processor has it
        return found;
    }();
    return kernels;
}

const TSkinningKernel& BestSkinningKernel() { return SkinningKernelsOnThisMachine().front(); }

}  // namespace kzmv
