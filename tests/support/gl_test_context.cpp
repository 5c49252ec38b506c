/*
 * Gives each test an offscreen OpenGL context that draws into a pbuffer. The X display connection,
 * the framebuffer configuration and the pbuffer are made on the first TGLTestContext and kept in a
 * function-local static for the rest of the process. Each object then creates its own context and
 * keeps it current on that pbuffer until its destructor releases and destroys it. Pixel and the
 * free functions act on whichever context is current, not on a particular object's.
 */
#include "tests/support/gl_test_context.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <stdexcept>

namespace kzmv::testing {
namespace {

// One display connection and pbuffer per process; each test context gets a fresh GL context,
// so every test starts from OpenGL's initial state.
struct TSharedResources {
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXPbuffer pbuffer = 0;
};

TSharedResources& Shared() {
    // Nothing here tears these down; the display and pbuffer stay open until the process ends.
    static TSharedResources resources;
    return resources;
}

void CreateShared(TSharedResources& shared) {
    shared.display = XOpenDisplay(nullptr);
    if (shared.display == nullptr) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
    const int attributes[] = {GLX_DRAWABLE_TYPE,
                              GLX_PBUFFER_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              16,
                              GLX_DOUBLEBUFFER,
                              True,
                              None};
    // Double-buffered, so that drawing stays in the back buffer that glReadPixels reads:
    // the software rasteriser fails to copy a single-buffered pbuffer to the X server.
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(shared.display, DefaultScreen(shared.display), attributes, &count);
    // The first matching configuration is used, and the list itself is freed with XFree.
    if (configs == nullptr || count == 0) throw std::runtime_error("no RGBA8 pbuffer configuration with depth");
    shared.config = configs[0];
    XFree(configs);
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, TGLTestContext::Width, GLX_PBUFFER_HEIGHT,
                                     TGLTestContext::Height, None};
    shared.pbuffer = glXCreatePbuffer(shared.display, shared.config, pbufferAttributes);
    if (shared.pbuffer == 0) throw std::runtime_error("cannot create the pbuffer");
}

}  // namespace

TGLTestContext::TGLTestContext() {
    TSharedResources& shared = Shared();
    if (shared.display == nullptr) CreateShared(shared);
    // A context made without profile attributes is a compatibility one.
    context_ = glXCreateNewContext(shared.display, shared.config, GLX_RGBA_TYPE, nullptr, True);
    if (context_ == nullptr) throw std::runtime_error("cannot create the GL context");
    // If this fails, the new context is destroyed before the throw, because no destructor runs for
    // an object whose constructor throws.
    if (!glXMakeContextCurrent(shared.display, shared.pbuffer, shared.pbuffer, static_cast<GLXContext>(context_))) {
        glXDestroyContext(shared.display, static_cast<GLXContext>(context_));
        throw std::runtime_error("cannot make the GL context current");
    }
    glViewport(0, 0, Width, Height);
}

TGLTestContext::~TGLTestContext() {
    TSharedResources& shared = Shared();
    // The context is released before it is destroyed, so no destroyed context stays current for
    // the next test.
    glXMakeContextCurrent(shared.display, None, None, nullptr);
    glXDestroyContext(shared.display, static_cast<GLXContext>(context_));
}

TRgba TGLTestContext::Pixel(int x, int y) const {
    TRgba pixel{};
    // This leaves GL_PACK_ALIGNMENT at 1 in the current context, which a test that checks that
    // state will see.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

void TGLTestContext::Clear(float r, float g, float b, float a) const {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

bool IsEnabled(GLenum capability) { return glIsEnabled(capability) == GL_TRUE; }

GLint IntegerState(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLenum TakeGLError() {
    const GLenum first = glGetError();
    // Several error flags may be pending, and each glGetError call returns and clears one, so the
    // rest are drained and only the first is reported.
    while (glGetError() != GL_NO_ERROR) {
    }
    return first;
}

std::string ToString(const TRgba& pixel) {
    // Channels print as numbers because std::to_string takes uint8_t as an integer, for example
    // (255, 0, 0, 255).
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ", " +
           std::to_string(pixel[3]) + ")";
}

}  // namespace kzmv::testing
