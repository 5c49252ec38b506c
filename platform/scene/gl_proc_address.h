#pragma once
// The entry point of an OpenGL function beyond 1.1, looked up through the binding of the
// contexts the program draws in: GLX (glx/), or WGL (wgl/) in the Windows build, unless the code
// that makes the program's contexts sets another lookup, as the offscreen view does for EGL.
namespace kzmv {

// Gives the address of an OpenGL function by name, or null where the binding does not know it.
using TGLProcLookup = void* (*)(const char* name);

// Replaces the lookup; nullptr brings back GLX's. Set it before a context's capabilities are read.
void SetGLProcLookup(TGLProcLookup lookup);

// The address of `name`, or null where the binding does not know it. Needs no current context
// on GLX or EGL; callers still ask only while one is current, as other bindings require.
void* GLProcAddress(const char* name);

}  // namespace kzmv
