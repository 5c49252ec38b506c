#include "platform/scene/gl_proc_address.h"

#include <GL/glx.h>

namespace kzmv {

void* GLProcAddress(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace kzmv
