#include "platform/win32/executable_resources.h"

#include "core/exceptions.h"
#include "platform/win32/win32_api.h"

namespace kzmv {

std::span<const std::byte> ExecutableResource(const char* name) {
    // A resource of the executable's own module is mapped with it: nothing to free.
    HRSRC found = FindResourceA(nullptr, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
    Assert(found != nullptr);
    HGLOBAL loaded = LoadResource(nullptr, found);
    const auto* bytes = static_cast<const std::byte*>(LockResource(loaded));
    Assert(bytes != nullptr);
    return {bytes, std::size_t(SizeofResource(nullptr, found))};
}

}  // namespace kzmv
