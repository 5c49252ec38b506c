#pragma once
// The resources the resource compiler put into the running executable (the Windows build
// embeds data this way, see cmake/KzmvResources.cmake).
#include <cstddef>
#include <span>

namespace kzmv {

// The bytes of the RCDATA resource `name` of the executable; they stay for the process's
// lifetime. Asserts that it exists: the build put it there.
std::span<const std::byte> ExecutableResource(const char* name);

}  // namespace kzmv
