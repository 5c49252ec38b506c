// An object list's archive, whose items name their classes: any class of the skeleton and the
// meshes may be asked for. Then a copy through the archive.
#include "core/persistent_classes.h"
#include "meshes/actor.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kzmv;
    TPersistentObjectList list;
    TReadOnlyMemoryStream stream = fuzz::InputStream(data, size);
    fuzz::Expect([&] { list.LoadFromStream(stream); });
    fuzz::Expect([&] { DuplicateOf(list); });
    return 0;
}
