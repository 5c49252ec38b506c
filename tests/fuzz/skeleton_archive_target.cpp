// The skeleton's archive (bones, stored frames, colliders), then what a loaded skeleton is
// used for: poses, collider alignment, bone lookups, and a copy through its archive.
#include "skeleton/skeleton.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kzmv;
    TSkeleton skeleton;
    TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
    fuzz::Expect([&] { skeleton.LoadFromStream(stream); });
    fuzz::Expect([&] { skeleton.RootBoneList.UpdatePoseMatrices(); });
    fuzz::Expect([&] { skeleton.ColliderList.AlignCollidersWithBones(); });
    for (int nodeId : {-1, 0, 1, 26, 27}) fuzz::Expect([&] { skeleton.LookupBone(nodeId); });
    fuzz::Expect([&] { DuplicateOf(skeleton); });
    return 0;
}
