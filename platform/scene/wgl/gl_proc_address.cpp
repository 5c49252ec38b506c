#include "platform/scene/gl_proc_address.h"

#include <cstdint>

#include "platform/win32/win32_api.h"

namespace kzmv {
namespace {

void* WglProcAddress(const char* name) {
    // wglGetProcAddress knows only what the driver adds (not opengl32's own 1.1 functions) and
    // needs a current context; some drivers answer 1, 2, 3 or -1 for "not there".
    const PROC address = wglGetProcAddress(name);
    const auto value = reinterpret_cast<std::intptr_t>(address);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        HMODULE opengl = GetModuleHandleW(L"opengl32.dll");
        return opengl != nullptr ? reinterpret_cast<void*>(GetProcAddress(opengl, name)) : nullptr;
    }
    return reinterpret_cast<void*>(address);
}

TGLProcLookup lookup = WglProcAddress;

}  // namespace

void SetGLProcLookup(TGLProcLookup replacement) { lookup = replacement != nullptr ? replacement : WglProcAddress; }

void* GLProcAddress(const char* name) { return lookup(name); }

}  // namespace kzmv
