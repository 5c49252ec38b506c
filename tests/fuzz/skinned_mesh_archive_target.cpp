// A skinned mesh object's archive (its mesh lists, face groups and bone weights), then bound
// to the figure's skeleton and deformed by its present pose: every NodeId the weights name is
// looked up.
#include "meshes/skeleton_mesh_object.h"
#include "skeleton/skeleton.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kzmv;
    TSkeleton& skeleton = fuzz::Figure().Skeleton();
    TSkeletonMeshObject mesh;
    TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
    fuzz::Expect([&] {
        mesh.LoadFromStream(stream);
        mesh.BuildBindSpaceMeshes(skeleton);
        mesh.ApplyActiveFrame(skeleton, true);
    });
    return 0;
}
