// The Win32 view's two ways of drawing, chosen at run time: into a framebuffer object where the
// driver has them, else (Windows' own OpenGL 1.1: no vendor driver, as in virtual machines
// without 3D or over remote desktop) into a DIB section through a bitmap pixel format.
// KZMV507_OPENGL_1_1 makes the view draw as with OpenGL 1.1 alone. Either way the view shows
// the scene, read off the screen as a person sees it.
#include <GL/gl.h>

#include <memory>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/viewer_host.h"
#include "platform/forms/win32/win32_bridge.h"
#include "platform/scene/render_context.h"
#include "platform/viewer/camera.h"
#include "platform/viewer/scene_helpers.h"
#include "platform/viewer/scene_viewer.h"
#include "platform/viewer/viewer_placement.h"
#include "platform/win32/win32_api.h"
#include "tests/platform/forms/forms_test_support.h"

namespace kzmv {
namespace {

using test::WaitUntil;

// A flat, unlit red square of side 2 facing the camera.
class FlatSquare : public TSceneObject {
public:
    void RenderObject(TRenderContextInfo& rci, bool, bool) override {
        rci.GLStates->PushEnableState();
        rci.GLStates->Disable(GL_LIGHTING);
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        glVertex3f(-1, -1, 0);
        glVertex3f(1, -1, 0);
        glVertex3f(1, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
        rci.GLStates->PopEnableState();
    }
};

// The pixel at (x, y) of the window's client area as the screen shows it, as 0xRRGGBB.
std::uint32_t ScreenPixel(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return std::uint32_t(GetRValue(colour)) << 16 | std::uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// A form whose view shows the square at the camera's target, 60 units in front of it.
struct ViewForm : TForm {
    ViewForm() : TForm("KzmvViewerDrawingTest") {
        SetBounds(100, 100, 300, 250);
        host.SetAlign(TAlign::alClient);
        auto& target = scene.Objects().AddChild(std::make_unique<FlatSquare>());
        camera = &scene.Objects().AddChild(std::make_unique<TCamera>());
        camera->Position.SetPoint(0, 0, 60);
        camera->SetTargetObject(&target);
        viewer.SetCamera(camera);
        // Every call into the viewer (creation, frames, release) runs with its context current:
        // which device context that is tells how the view draws.
        viewer.EventGuard = [this](const std::function<void()>& call) {
            drawnOn.push_back(GetObjectType(wglGetCurrentDC()));
            call();
        };
        PlaceViewer(viewer, host);
    }
    TScene scene;
    TCamera* camera = nullptr;
    TSceneViewer viewer;
    TViewerHost host{*this};
    std::vector<DWORD> drawnOn;
};

TEST(ViewerDrawing, ChosenAtRunTimeAndShowingTheSceneEitherWay) {
    struct Case {
        const char* name;
        bool openGl11Alone;
        DWORD deviceContext;  // what the view draws on
    };
    const Case cases[] = {
        {"framebuffer object of a context on a hidden window", false, OBJ_DC},
        {"DIB section through a bitmap pixel format", true, OBJ_MEMDC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEnvironmentVariableW(L"KZMV507_OPENGL_1_1", c.openGl11Alone ? L"1" : nullptr);
        ViewForm form;
        form.Show();
        HWND view = GetWindow(WindowOf(form.host), GW_CHILD);
        ASSERT_NE(view, nullptr);
        RECT area{};
        ASSERT_TRUE(WaitUntil([&] { return !form.drawnOn.empty(); }, 20));
        GetClientRect(view, &area);
        const int centreX = int(area.right) / 2, centreY = int(area.bottom) / 2;
        // The square in the middle, the background round it: a view that stays black fails.
        EXPECT_TRUE(WaitUntil([&] { return ScreenPixel(view, centreX, centreY) == 0xFF0000; }, 20))
            << std::hex << ScreenPixel(view, centreX, centreY);
        EXPECT_EQ(ScreenPixel(view, 3, 3), 0x0000FFu);
        EXPECT_EQ(ScreenPixel(view, int(area.right) - 3, int(area.bottom) - 3), 0x0000FFu);
        for (DWORD kind : form.drawnOn) EXPECT_EQ(kind, c.deviceContext);

        // A new size is drawn whole, the background to the new corner.
        form.SetBounds(100, 100, 420, 330);
        RECT resized{};
        const bool redrawn = WaitUntil(
            [&] {
                GetClientRect(view, &resized);
                return resized.right > area.right + 100 &&
                       ScreenPixel(view, int(resized.right) - 3, int(resized.bottom) - 3) == 0x0000FF &&
                       ScreenPixel(view, int(resized.right) / 2, int(resized.bottom) / 2) == 0xFF0000;
            },
            20);
        EXPECT_TRUE(redrawn) << "form " << form.Width() << "x" << form.Height() << " client " << form.ClientWidth()
                             << " host " << form.host.Width() << " view " << resized.right << " x " << resized.bottom
                             << " (was " << area.right << " x " << area.bottom << "): corner " << std::hex
                             << ScreenPixel(view, int(resized.right) - 3, int(resized.bottom) - 3) << ", centre "
                             << ScreenPixel(view, int(resized.right) / 2, int(resized.bottom) / 2);
        for (DWORD kind : form.drawnOn) EXPECT_EQ(kind, c.deviceContext);
        form.Close();
    }
    SetEnvironmentVariableW(L"KZMV507_OPENGL_1_1", nullptr);
}

}  // namespace
}  // namespace kzmv
