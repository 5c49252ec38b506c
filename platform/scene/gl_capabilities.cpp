/*
 * Detect reads the current context's version and extension strings and looks up the entry points
 * of what they offer. Each feature flag stays false unless both of its functions were found.
 * HasExtension matches whole names in the space-separated extension list.
 */
#include "platform/scene/gl_capabilities.h"

#include <cstdio>
#include <string_view>

#include "platform/scene/gl_proc_address.h"

namespace kzmv {
namespace {

// True when the space-separated extension list holds `name` as a whole word.
bool HasExtension(std::string_view extensions, std::string_view name) {
    std::size_t start = 0;
    while (start < extensions.size()) {
        std::size_t end = extensions.find(' ', start);
        if (end == std::string_view::npos) end = extensions.size();
        // Whole-word comparison keeps a name that is only the start of a longer one from matching,
        // and the empty word left by doubled spaces never equals a non-empty name.
        if (extensions.substr(start, end - start) == name) return true;
        start = end + 1;
    }
    return false;
}

template <class Function>
Function ProcAddress(const char* name) {
    return reinterpret_cast<Function>(GLProcAddress(name));
}

}  // namespace

TGLCapabilities TGLCapabilities::Detect() {
    TGLCapabilities result;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (version == nullptr || extensions == nullptr) return result;  // no current context

    int major = 0, minor = 0;
    // A version string that does not begin with "major.minor" counts as 0.0, so no 1.3 functions
    // are looked up; "1.4.0" gives major 1 and minor 4, which passes the test below.
    if (std::sscanf(version, "%d.%d", &major, &minor) != 2) major = minor = 0;
    // glActiveTexture and glClientActiveTexture are core from 1.3 on.
    if (major > 1 || (major == 1 && minor >= 3)) {
        result.ActiveTexture = ProcAddress<void (*)(GLenum)>("glActiveTexture");
        result.ClientActiveTexture = ProcAddress<void (*)(GLenum)>("glClientActiveTexture");
        result.MultiTexturing = result.ActiveTexture != nullptr && result.ClientActiveTexture != nullptr;
    }
    if (HasExtension(extensions, "GL_EXT_compiled_vertex_array")) {
        result.LockArrays = ProcAddress<void (*)(GLint, GLsizei)>("glLockArraysEXT");
        result.UnlockArrays = ProcAddress<void (*)()>("glUnlockArraysEXT");
        result.CompiledVertexArrays = result.LockArrays != nullptr && result.UnlockArrays != nullptr;
    }
    return result;
}

}  // namespace kzmv
