// The native mesh file (".nmesh"): the mesh object list's archive read as a model into a fresh
// actor, then deformed by its (empty) skeleton.
#include "meshes/native_mesh_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kzmv;
    static const bool registered = (RegisterNativeMeshFormat(), true);
    (void)registered;
    TActor actor;
    TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
    fuzz::Expect([&] {
        actor.LoadModelFromStream("input.nmesh", stream);
        actor.Skeleton().DeformMeshes(true);
    });
    return 0;
}
