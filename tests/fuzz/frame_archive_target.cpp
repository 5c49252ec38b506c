// A stored frame's archive, then its local matrices and a copy through its archive.
#include "skeleton/skeleton_frames.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kzmv;
    TSkeletonFrame frame;
    TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
    fuzz::Expect([&] { frame.LoadFromStream(stream); });
    fuzz::Expect([&] { frame.LocalMatrices(); });
    fuzz::Expect([&] { DuplicateOf(frame); });
    return 0;
}
