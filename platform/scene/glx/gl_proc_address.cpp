/*
 * Holds the lookup that GLProcAddress forwards to, starting with GLX's; SetGLProcLookup swaps it,
 * and a null replacement restores GLX's.
 */
#include "platform/scene/gl_proc_address.h"

#include <GL/glx.h>

namespace kzmv {
namespace {

void* GlxProcAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

TGLProcLookup lookup = GlxProcAddress;

}  // namespace

void SetGLProcLookup(TGLProcLookup replacement) { lookup = replacement != nullptr ? replacement : GlxProcAddress; }

void* GLProcAddress(const char* name) { return lookup(name); }

}  // namespace kzmv
