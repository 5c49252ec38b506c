#pragma once
// What the fuzz targets share: the input as a stream, the figure read once per process, and
// the rule that only the system's own errors are honest answers to bad input.
//
// A target returns normally when a reader accepts the input or rejects it with one of the
// system's exceptions (core/exceptions.h). Anything else leaves the target and is a finding:
// a sanitizer report, an uncaught exception of another kind (std::bad_alloc above libFuzzer's
// -malloc_limit_mb included), a crash or a timeout.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "meshes/actor.h"

namespace kzmv::fuzz {

inline TReadOnlyMemoryStream InputStream(const std::uint8_t* data, std::size_t size) {
    return TReadOnlyMemoryStream(std::as_bytes(std::span(data, size)));
}

// Runs `read`; the system's own errors are expected answers to bad input.
template <class F>
void Expect(F&& read) {
    try {
        read();
    } catch (const Exception&) {
    }
}

// The figure as the window reads it at start-up: the model resource, then the reference
// animation appended (no material library, so no texture is read). Read on first use and
// kept; targets that change it put it back as they found it.
TActor& Figure();

// The text of a file below the source tree (resources/belmori.smd, ...).
std::string SourceFile(const std::string& relativePath);

}  // namespace kzmv::fuzz
