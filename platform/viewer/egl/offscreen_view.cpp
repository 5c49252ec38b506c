#include "platform/viewer/offscreen_view.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "core/exceptions.h"
#include "platform/scene/gl_proc_address.h"
#include "platform/viewer/scene_viewer.h"

namespace kzmv {
namespace {

// EGL 1.5 (and EGL_KHR_get_all_proc_addresses, which Mesa offers) looks up core functions as
// well as extensions.
void* EglProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

std::string EglErrorText(const std::string& step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("No headless OpenGL: ") + step + " failed (EGL error " + code + ")";
}

// The display of Mesa's surfaceless platform: no window system, no device files needed (the
// software rasteriser serves where there is no GPU). EGL keeps one display per platform and
// its initialisation is counted by no one, so the views share it and the last one terminates it.
struct TSharedDisplay {
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};

TSharedDisplay& SharedDisplay() {
    static TSharedDisplay shared;
    return shared;
}

EGLDisplay AcquireDisplay() {
    TSharedDisplay& shared = SharedDisplay();
    if (shared.users == 0) {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (clientExtensions == nullptr ||
            std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
            throw EOpenGLContextError("No headless OpenGL: EGL offers no surfaceless platform");
        }
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) throw EOpenGLContextError(EglErrorText("eglGetPlatformDisplay"));
        if (!eglInitialize(display, nullptr, nullptr)) throw EOpenGLContextError(EglErrorText("eglInitialize"));
        shared.display = display;
    }
    ++shared.users;
    return shared.display;
}

void ReleaseDisplay() {
    TSharedDisplay& shared = SharedDisplay();
    if (--shared.users > 0) return;
    eglTerminate(shared.display);
    eglReleaseThread();
    shared.display = EGL_NO_DISPLAY;
}

}  // namespace

struct TOffscreenView::TEglState {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;

    // Whatever was made before a failure is undone here, so a constructor that throws leaks nothing.
    ~TEglState() {
        if (display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
        ReleaseDisplay();
    }
};

TOffscreenView::TOffscreenView(TSceneViewer& viewer, int width, int height)
    : viewer_(&viewer), width_(width), height_(height), egl_(std::make_unique<TEglState>()) {
    Assert(width > 0 && height > 0);
    egl_->display = AcquireDisplay();
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    if (!eglChooseConfig(egl_->display, configAttributes, &config, 1, &configCount) || configCount == 0)
        throw EOpenGLContextError(EglErrorText("eglChooseConfig (RGBA8 pbuffer with 24-bit depth)"));
    if (!eglBindAPI(EGL_OPENGL_API)) throw EOpenGLContextError(EglErrorText("eglBindAPI (desktop OpenGL)"));
    // The drawing is OpenGL 1.x: fixed-function lighting, immediate mode, client arrays.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    egl_->context = eglCreateContext(egl_->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (egl_->context == EGL_NO_CONTEXT)
        throw EOpenGLContextError(EglErrorText("eglCreateContext (compatibility profile)"));
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    egl_->surface = eglCreatePbufferSurface(egl_->display, config, surfaceAttributes);
    if (egl_->surface == EGL_NO_SURFACE)
        throw EOpenGLContextError(
            EglErrorText("eglCreatePbufferSurface (" + std::to_string(width) + " x " + std::to_string(height) + ")"));
    // Taken from its previous view first, which releases what the viewer made in its context.
    viewer.AttachView(*this);
    MakeCurrent();
    // The viewer reads the context's capabilities now, and their entry points come through EGL.
    SetGLProcLookup(EglProcAddress);
    viewer.ContextCreated();
}

TOffscreenView::~TOffscreenView() {
    if (viewer_ != nullptr) {
        MakeCurrent();
        viewer_->ContextReleasing();
        viewer_->DetachView(*this);
    }
}

void TOffscreenView::ViewerMoved() {
    if (viewer_ == nullptr) return;
    MakeCurrent();
    viewer_->ContextReleasing();
    viewer_ = nullptr;
}

void TOffscreenView::MakeCurrent() const {
    if (!eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context))
        throw EOpenGLContextError(EglErrorText("eglMakeCurrent"));
}

TTextureImage TOffscreenView::Render() {
    TTextureImage picture;
    if (viewer_ == nullptr) return picture;
    MakeCurrent();
    viewer_->RenderFrame(width_, height_);
    picture.Width = width_;
    picture.Height = height_;
    picture.Rgba.resize(std::size_t(width_) * std::size_t(height_) * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, picture.Rgba.data());
    glPopClientAttrib();
    return picture;
}

}  // namespace kzmv
