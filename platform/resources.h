#pragma once
// Data compiled into the executable, found by type and name without regard to case.
#include <cstddef>
#include <span>
#include <string>

#include "core/streams.h"

namespace kzmv {

// Called by the generated resource tables at start-up.
bool RegisterResource(const std::string& type, const std::string& name, std::span<const std::byte> bytes);

// The bytes of a resource; raises EResNotFound("Resource <name> not found") with the name
// as passed when there is none.
std::span<const std::byte> FindResourceBytes(const std::string& type, const std::string& name);

// A read-only stream over an embedded resource.
class TResourceStream : public TReadOnlyMemoryStream {
public:
    TResourceStream(const std::string& type, const std::string& name)
        : TReadOnlyMemoryStream(FindResourceBytes(type, name)) {}
    const char* ClassName() const override { return "TResourceStream"; }
};

}  // namespace kzmv
