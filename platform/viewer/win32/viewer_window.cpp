#include "platform/viewer/win32/viewer_window.h"

#include <GL/gl.h>
// The framebuffer objects and GL_BGRA are past 1.1: Windows' gl.h stops at 1.1.
#include <GL/glext.h>

#include <memory>
#include <vector>

#include "core/exceptions.h"
#include "platform/forms/win32/win32_bridge.h"
#include "platform/scene/gl_proc_address.h"
#include "platform/viewer/scene_viewer.h"
#include "platform/viewer/viewer_view.h"

namespace kzmv {

namespace {

const wchar_t* const ViewWindowClass = L"KzmvSceneView";
const wchar_t* const ContextWindowClass = L"KzmvGLContext";
// The view object is kept in the window's own extra bytes: GWLP_USERDATA is where the forms
// layer finds its controls (LinkOf), and the host moves only windows that are none of them.
constexpr int ViewSlot = 0;

// The entry points of framebuffer objects (GL_EXT_framebuffer_object, or core from 3.0).
struct TFramebufferFunctions {
    PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC DeleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC BindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSEXTPROC GenRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSEXTPROC DeleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFEREXTPROC BindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEEXTPROC RenderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC FramebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC CheckFramebufferStatus = nullptr;

    // Needs the context current; false when the driver has no framebuffer objects.
    bool Load() {
        return Find(GenFramebuffers, "glGenFramebuffers") && Find(DeleteFramebuffers, "glDeleteFramebuffers") &&
               Find(BindFramebuffer, "glBindFramebuffer") && Find(GenRenderbuffers, "glGenRenderbuffers") &&
               Find(DeleteRenderbuffers, "glDeleteRenderbuffers") && Find(BindRenderbuffer, "glBindRenderbuffer") &&
               Find(RenderbufferStorage, "glRenderbufferStorage") &&
               Find(FramebufferRenderbuffer, "glFramebufferRenderbuffer") &&
               Find(CheckFramebufferStatus, "glCheckFramebufferStatus");
    }

private:
    template <class Function>
    static bool Find(Function& function, const std::string& name) {
        void* address = GLProcAddress((name + "EXT").c_str());
        if (address == nullptr) address = GLProcAddress(name.c_str());
        function = reinterpret_cast<Function>(address);
        return function != nullptr;
    }
};

// Where the frames are drawn, with the OpenGL context that draws them. Both surfaces hand the
// finished frame to GDI, so the view shows the same pixels whichever draws.
class TDrawingSurface {
public:
    virtual ~TDrawingSurface() = default;
    // Makes the context current with room for a frame of width x height; false when it cannot.
    virtual bool Begin(int width, int height) = 0;
    // Copies the frame just drawn into `dc` at its top-left corner.
    virtual void Present(HDC dc, int width, int height) = 0;
    // Makes the context current, to release what was made in it; false without one.
    virtual bool MakeCurrent() = 0;
    // With the context current: frees the surface's own objects in it.
    virtual void ReleaseObjects() {}
};

// The figure's pixel format (RGBA, 32-bit colour, 24-bit depth) for a window or a bitmap.
PIXELFORMATDESCRIPTOR FigurePixelFormat(DWORD drawTo) {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = drawTo | PFD_SUPPORT_OPENGL;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    return format;
}

// A framebuffer object of a context of its own, on a hidden window, read back after each frame.
// Drivers past OpenGL 1.1 have them (and Wine on a plain X server composes no OpenGL child
// windows with the rest of the window, so drawing into the view's window is no choice there).
class TFramebufferSurface final : public TDrawingSurface {
public:
    TFramebufferSurface(HWND contextWindow, HDC contextDc, HGLRC context, const TFramebufferFunctions& functions)
        : contextWindow_(contextWindow), contextDc_(contextDc), context_(context), functions_(functions) {}
    ~TFramebufferSurface() override {
        wglDeleteContext(context_);
        ReleaseDC(contextWindow_, contextDc_);
        DestroyWindow(contextWindow_);
    }
    TFramebufferSurface(const TFramebufferSurface&) = delete;
    TFramebufferSurface& operator=(const TFramebufferSurface&) = delete;

    bool Begin(int width, int height) override {
        if (!MakeCurrent()) return false;
        Prepare(width, height);
        functions_.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
        return true;
    }

    void Present(HDC dc, int width, int height) override {
        // OpenGL's rows run bottom first, as those of a bottom-up DIB.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, frame_.data());
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), frame_.data(), &info,
                          DIB_RGB_COLORS);
    }

    bool MakeCurrent() override { return wglMakeCurrent(contextDc_, context_) != FALSE; }

    void ReleaseObjects() override {
        if (framebuffer_ == 0) return;
        functions_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        const GLuint buffers[2] = {colorBuffer_, depthBuffer_};
        functions_.DeleteRenderbuffers(2, buffers);
        functions_.DeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
    }

private:
    // A framebuffer of width x height with colour and depth, made anew when the size changes.
    void Prepare(int width, int height) {
        if (framebuffer_ != 0 && width == width_ && height == height_) return;
        ReleaseObjects();
        functions_.GenFramebuffers(1, &framebuffer_);
        functions_.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
        GLuint buffers[2] = {0, 0};
        functions_.GenRenderbuffers(2, buffers);
        colorBuffer_ = buffers[0];
        depthBuffer_ = buffers[1];
        functions_.BindRenderbuffer(GL_RENDERBUFFER_EXT, colorBuffer_);
        functions_.RenderbufferStorage(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        functions_.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                           colorBuffer_);
        functions_.BindRenderbuffer(GL_RENDERBUFFER_EXT, depthBuffer_);
        functions_.RenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
        functions_.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                           depthBuffer_);
        functions_.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
        width_ = width;
        height_ = height;
        frame_.assign(std::size_t(width) * std::size_t(height), 0);
    }

    HWND contextWindow_;
    HDC contextDc_;
    HGLRC context_;
    TFramebufferFunctions functions_;
    GLuint framebuffer_ = 0;
    GLuint colorBuffer_ = 0;
    GLuint depthBuffer_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> frame_;
};

// A DIB section drawn into through a bitmap pixel format: what OpenGL 1.1 offers everywhere,
// Windows' own software OpenGL included (no vendor driver: virtual machines without 3D, remote
// desktop), where there are no framebuffer objects. A new size selects a new section into the
// same memory DC; the context draws into whichever section is selected when it is made current.
class TBitmapSurface final : public TDrawingSurface {
public:
    TBitmapSurface() = default;
    ~TBitmapSurface() override {
        if (context_ != nullptr) wglDeleteContext(context_);
        if (memoryDc_ != nullptr) {
            if (previousBitmap_ != nullptr) SelectObject(memoryDc_, previousBitmap_);
            DeleteDC(memoryDc_);
        }
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
    }
    TBitmapSurface(const TBitmapSurface&) = delete;
    TBitmapSurface& operator=(const TBitmapSurface&) = delete;

    // Makes the memory DC, a first section and the context; false when the system has no
    // OpenGL for bitmaps.
    bool Create(int width, int height) {
        memoryDc_ = CreateCompatibleDC(nullptr);
        if (memoryDc_ == nullptr || !SelectSection(width, height)) return false;
        const PIXELFORMATDESCRIPTOR format = FigurePixelFormat(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI);
        const int chosen = ChoosePixelFormat(memoryDc_, &format);
        if (chosen == 0 || !SetPixelFormat(memoryDc_, chosen, &format)) return false;
        context_ = wglCreateContext(memoryDc_);
        return context_ != nullptr && MakeCurrent();
    }

    bool Begin(int width, int height) override {
        if ((width != width_ || height != height_) && !SelectSection(width, height)) return false;
        return MakeCurrent();
    }

    void Present(HDC dc, int width, int height) override {
        glFinish();
        GdiFlush();
        BitBlt(dc, 0, 0, width, height, memoryDc_, 0, 0, SRCCOPY);
    }

    bool MakeCurrent() override { return context_ != nullptr && wglMakeCurrent(memoryDc_, context_) != FALSE; }

private:
    // A 32-bit bottom-up section of width x height, selected in place of the previous one.
    bool SelectSection(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(memoryDc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (section == nullptr) return false;
        // Not current while its bitmap changes; Begin makes it current again.
        if (context_ != nullptr) wglMakeCurrent(nullptr, nullptr);
        const HGDIOBJ previous = SelectObject(memoryDc_, section);
        if (previousBitmap_ == nullptr) previousBitmap_ = previous;
        if (bitmap_ != nullptr) DeleteObject(bitmap_);
        bitmap_ = section;
        width_ = width;
        height_ = height;
        return true;
    }

    HDC memoryDc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    HGLRC context_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Set (to anything) for tests: the view draws as where the driver offers OpenGL 1.1 alone.
bool OpenGl11Forced() { return GetEnvironmentVariableW(L"KZMV507_OPENGL_1_1", nullptr, 0) != 0; }

// A context on a hidden window with framebuffer objects, or none.
std::unique_ptr<TDrawingSurface> MakeFramebufferSurface() {
    HWND window = CreateWindowExW(0, ContextWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    HDC dc = GetDC(window);
    HGLRC context = nullptr;
    const PIXELFORMATDESCRIPTOR format = FigurePixelFormat(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER);
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen != 0 && SetPixelFormat(dc, chosen, &format)) context = wglCreateContext(dc);
    TFramebufferFunctions functions;
    if (context != nullptr && wglMakeCurrent(dc, context) && !OpenGl11Forced() && functions.Load())
        return std::make_unique<TFramebufferSurface>(window, dc, context, functions);
    if (context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
    }
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return nullptr;
}

// The surface this system draws with: framebuffer objects where the driver has them, else a
// bitmap; none when OpenGL cannot draw at all.
std::unique_ptr<TDrawingSurface> MakeDrawingSurface(int width, int height) {
    if (auto surface = MakeFramebufferSurface()) return surface;
    auto bitmap = std::make_unique<TBitmapSurface>();
    if (bitmap->Create(width, height)) return bitmap;
    return nullptr;
}

}  // namespace

// The view: a child window whose frames are drawn on a drawing surface and shown with GDI.
class TViewerWindow final : public TViewerView {
public:
    explicit TViewerWindow(TSceneViewer& viewer) : viewer_(&viewer) { viewer.AttachView(*this); }

    ~TViewerWindow() {
        ReleaseGraphics();
        if (viewer_ != nullptr) viewer_->DetachView(*this);
    }

    TViewerWindow(const TViewerWindow&) = delete;
    TViewerWindow& operator=(const TViewerWindow&) = delete;

    void ViewerGone() override { viewer_ = nullptr; }
    // The viewer's handles belong to this view's context: they go with it, before the viewer
    // leaves for another view.
    void ViewerMoved() override {
        ReleaseGraphics();
        viewer_ = nullptr;
    }
    void RequestRepaint() override { Invalidate(); }
    void Invalidate() {
        if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
    }

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* view = static_cast<TViewerWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
            view->window_ = window;
            SetWindowLongPtrW(window, ViewSlot, reinterpret_cast<LONG_PTR>(view));
        }
        auto* view = reinterpret_cast<TViewerWindow*>(GetWindowLongPtrW(window, ViewSlot));
        if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
        if (ForwardMouseToHost(window, message, wParam, lParam)) return 0;
        switch (message) {
            case WM_ERASEBKGND: return 1;  // every pixel is painted
            case WM_PAINT: view->Paint(); return 0;
            case WM_SIZE: view->Invalidate(); return 0;
            case WM_DESTROY: view->ReleaseGraphics(); break;
            case WM_NCDESTROY:
                SetWindowLongPtrW(window, ViewSlot, 0);
                view->window_ = nullptr;
                // The window owned the view object since it was made (see CreateViewerWindow).
                if (view->ownedByWindow_) {
                    const std::unique_ptr<TViewerWindow> owned(view);
                }
                return DefWindowProcW(window, message, wParam, lParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void HandOverToWindow() { ownedByWindow_ = true; }

private:
    // Runs a call into the viewer through its guard, if the viewer is still there.
    void Dispatch(const std::function<void()>& call) {
        if (viewer_ != nullptr) viewer_->RunGuarded(call);
    }

    // The surface and its context are made at the first paint, as the view is about to be seen.
    bool MakeSurface(int width, int height) {
        if (surface_ != nullptr) return true;
        if (surfaceFailed_) return false;
        surface_ = MakeDrawingSurface(width, height);
        surfaceFailed_ = surface_ == nullptr;
        if (surface_ != nullptr) Dispatch([this] { viewer_->ContextCreated(); });
        return surface_ != nullptr;
    }

    void Paint() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        RECT area;
        GetClientRect(window_, &area);
        const int width = int(area.right), height = int(area.bottom);
        if (width > 0 && height > 0 && viewer_ != nullptr && MakeSurface(width, height) &&
            surface_->Begin(width, height)) {
            Dispatch([this, width, height] { viewer_->RenderFrame(width, height); });
            surface_->Present(dc, width, height);
        } else {
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(window_, &paint);
    }

    // The scene's handles go while the context is current, then the surface with its context.
    void ReleaseGraphics() {
        if (surface_ != nullptr && surface_->MakeCurrent()) {
            Dispatch([this] { viewer_->ContextReleasing(); });
            surface_->ReleaseObjects();
            wglMakeCurrent(nullptr, nullptr);
        }
        surface_.reset();
    }

    TSceneViewer* viewer_;
    HWND window_ = nullptr;
    bool ownedByWindow_ = false;
    std::unique_ptr<TDrawingSurface> surface_;
    bool surfaceFailed_ = false;
};

HWND CreateViewerWindow(TSceneViewer& viewer, HWND parent) {
    static const bool registered = [] {
        WNDCLASSEXW view{};
        view.cbSize = sizeof view;
        view.lpfnWndProc = TViewerWindow::WindowProc;
        view.hInstance = GetModuleHandleW(nullptr);
        view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        view.lpszClassName = ViewWindowClass;
        view.cbWndExtra = sizeof(TViewerWindow*);
        WNDCLASSEXW context = view;
        context.style = CS_OWNDC;  // a pixel format belongs to one device context for good
        context.lpfnWndProc = DefWindowProcW;
        context.hCursor = nullptr;
        context.cbWndExtra = 0;
        context.lpszClassName = ContextWindowClass;
        return RegisterClassExW(&view) != 0 && RegisterClassExW(&context) != 0;
    }();
    Assert(registered);
    auto view = std::make_unique<TViewerWindow>(viewer);
    HWND window = CreateWindowExW(0, ViewWindowClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent, nullptr,
                                  GetModuleHandleW(nullptr), view.get());
    Assert(window != nullptr);
    // From here on the window owns the view and deletes it when it is destroyed.
    view.release()->HandOverToWindow();
    return window;
}

}  // namespace kzmv
