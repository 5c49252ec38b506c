#pragma once
// The entry point of an OpenGL function beyond 1.1, looked up through the window system's GL
// binding (each back-end folder beside this header supplies it for one binding).
namespace kzmv {

// The address of `name`, or null where the binding does not know it. Needs no current context
// on GLX; callers still ask only while one is current, as other bindings require.
void* GLProcAddress(const char* name);

}  // namespace kzmv
