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

}  // namespace

// The view. Windows draws OpenGL into child windows only where the driver composes them with
// the rest of the window, which not every system does (Wine on a plain X server does not), so
// the frames are drawn into a framebuffer object of a context of its own (on a hidden window),
// read back and shown with GDI: the same pixels everywhere.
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
    void ViewerMoved() override {
        if (context_ != nullptr && wglMakeCurrent(contextDc_, context_)) {
            Dispatch([this] { viewer_->ContextReleasing(); });
            wglMakeCurrent(nullptr, nullptr);
        }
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
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
        }
        auto* view = reinterpret_cast<TViewerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (view == nullptr) return DefWindowProcW(window, message, wParam, lParam);
        if (ForwardMouseToHost(window, message, wParam, lParam)) return 0;
        switch (message) {
            case WM_ERASEBKGND: return 1;  // every pixel is painted
            case WM_PAINT: view->Paint(); return 0;
            case WM_SIZE: view->Invalidate(); return 0;
            case WM_DESTROY: view->ReleaseGraphics(); break;
            case WM_NCDESTROY:
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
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

    // The context is made at the first paint, as the view is about to be seen.
    bool MakeContext() {
        if (context_ != nullptr) return true;
        if (contextFailed_) return false;
        contextFailed_ = true;
        contextWindow_ = CreateWindowExW(0, ContextWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
        if (contextWindow_ == nullptr) return false;
        contextDc_ = GetDC(contextWindow_);
        PIXELFORMATDESCRIPTOR format{};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 32;
        format.cDepthBits = 24;
        format.iLayerType = PFD_MAIN_PLANE;
        const int chosen = ChoosePixelFormat(contextDc_, &format);
        if (chosen == 0 || !SetPixelFormat(contextDc_, chosen, &format)) return false;
        context_ = wglCreateContext(contextDc_);
        if (context_ == nullptr || !wglMakeCurrent(contextDc_, context_)) return false;
        if (!framebuffers_.Load()) return false;
        contextFailed_ = false;
        Dispatch([this] { viewer_->ContextCreated(); });
        return true;
    }

    // A framebuffer of width x height with colour and depth, made anew when the size changes.
    void PrepareFramebuffer(int width, int height) {
        if (framebuffer_ != 0 && width == framebufferWidth_ && height == framebufferHeight_) return;
        DeleteFramebuffer();
        framebuffers_.GenFramebuffers(1, &framebuffer_);
        framebuffers_.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
        GLuint buffers[2] = {0, 0};
        framebuffers_.GenRenderbuffers(2, buffers);
        colorBuffer_ = buffers[0];
        depthBuffer_ = buffers[1];
        framebuffers_.BindRenderbuffer(GL_RENDERBUFFER_EXT, colorBuffer_);
        framebuffers_.RenderbufferStorage(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        framebuffers_.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                              colorBuffer_);
        framebuffers_.BindRenderbuffer(GL_RENDERBUFFER_EXT, depthBuffer_);
        framebuffers_.RenderbufferStorage(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
        framebuffers_.FramebufferRenderbuffer(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                              depthBuffer_);
        framebuffers_.BindRenderbuffer(GL_RENDERBUFFER_EXT, 0);
        framebufferWidth_ = width;
        framebufferHeight_ = height;
        frame_.assign(std::size_t(width) * std::size_t(height), 0);
    }

    void DeleteFramebuffer() {
        if (framebuffer_ == 0) return;
        framebuffers_.BindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
        const GLuint buffers[2] = {colorBuffer_, depthBuffer_};
        framebuffers_.DeleteRenderbuffers(2, buffers);
        framebuffers_.DeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = colorBuffer_ = depthBuffer_ = 0;
    }

    void Paint() {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        RECT area;
        GetClientRect(window_, &area);
        const int width = int(area.right), height = int(area.bottom);
        if (width > 0 && height > 0 && viewer_ != nullptr && MakeContext()) {
            wglMakeCurrent(contextDc_, context_);
            PrepareFramebuffer(width, height);
            framebuffers_.BindFramebuffer(GL_FRAMEBUFFER_EXT, framebuffer_);
            Dispatch([this, width, height] { viewer_->RenderFrame(width, height); });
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
        } else {
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        EndPaint(window_, &paint);
    }

    // The scene's handles go while the context is current, then the context and its window.
    void ReleaseGraphics() {
        if (context_ != nullptr && wglMakeCurrent(contextDc_, context_)) {
            Dispatch([this] { viewer_->ContextReleasing(); });
            DeleteFramebuffer();
            wglMakeCurrent(nullptr, nullptr);
        }
        if (context_ != nullptr) wglDeleteContext(context_);
        context_ = nullptr;
        if (contextDc_ != nullptr) ReleaseDC(contextWindow_, contextDc_);
        contextDc_ = nullptr;
        if (contextWindow_ != nullptr) DestroyWindow(contextWindow_);
        contextWindow_ = nullptr;
    }

    TSceneViewer* viewer_;
    HWND window_ = nullptr;
    bool ownedByWindow_ = false;
    HWND contextWindow_ = nullptr;
    HDC contextDc_ = nullptr;
    HGLRC context_ = nullptr;
    bool contextFailed_ = false;
    TFramebufferFunctions framebuffers_;
    GLuint framebuffer_ = 0;
    GLuint colorBuffer_ = 0;
    GLuint depthBuffer_ = 0;
    int framebufferWidth_ = 0;
    int framebufferHeight_ = 0;
    std::vector<std::uint32_t> frame_;
};

HWND CreateViewerWindow(TSceneViewer& viewer, HWND parent) {
    static const bool registered = [] {
        WNDCLASSEXW view{};
        view.cbSize = sizeof view;
        view.lpfnWndProc = TViewerWindow::WindowProc;
        view.hInstance = GetModuleHandleW(nullptr);
        view.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        view.lpszClassName = ViewWindowClass;
        WNDCLASSEXW context = view;
        context.style = CS_OWNDC;  // a pixel format belongs to one device context for good
        context.lpfnWndProc = DefWindowProcW;
        context.hCursor = nullptr;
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
