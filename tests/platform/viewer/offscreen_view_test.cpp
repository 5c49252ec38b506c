// The offscreen view in this process, with no display: the viewer draws into it as into a
// window's view, its pixels come back bottom row first, and the OpenGL entry points come
// through EGL.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>

#include "core/exceptions.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/render_context.h"
#include "platform/viewer/camera.h"
#include "platform/viewer/hud_sprite.h"
#include "platform/viewer/offscreen_view.h"
#include "platform/viewer/scene_helpers.h"
#include "platform/viewer/scene_viewer.h"

namespace kzmv {
namespace {

// A flat, unlit red square covering the lower half of the view's middle, and what it saw of the
// context it was drawn in.
class LowerSquare : public TSceneObject {
public:
    bool CompiledArrays = false;

    void RenderObject(TRenderContextInfo& rci, bool, bool) override {
        CompiledArrays = rci.GLStates->Capabilities().CompiledVertexArrays;
        rci.GLStates->PushEnableState();
        rci.GLStates->Disable(GL_LIGHTING);
        glColor3f(1, 0, 0);
        glBegin(GL_QUADS);
        glVertex3f(-1, -2, 0);
        glVertex3f(1, -2, 0);
        glVertex3f(1, 0, 0);
        glVertex3f(-1, 0, 0);
        glEnd();
        rci.GLStates->PopEnableState();
    }
};

class OffscreenViewTest : public ::testing::Test {
protected:
    OffscreenViewTest() {
        square = &scene.Objects().AddChild(std::make_unique<LowerSquare>());
        target = &scene.Objects().AddChild(std::make_unique<TDummyCube>());
        camera = &scene.Objects().AddChild(std::make_unique<TCamera>());
        camera->Position.SetPoint(0, 0, 10);
        camera->SetTargetObject(target);
        viewer.SetCamera(camera);
    }

    static std::array<std::uint8_t, 4> Pixel(const TTextureImage& image, int x, int row) {
        const std::uint8_t* p = image.Rgba.data() + (std::size_t(row) * image.Width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    TScene scene;
    LowerSquare* square = nullptr;
    TDummyCube* target = nullptr;
    TCamera* camera = nullptr;
    TSceneViewer viewer;
};

TEST_F(OffscreenViewTest, DrawsTheViewersFrameBottomRowFirst) {
    TOffscreenView view(viewer, 120, 80);
    EXPECT_EQ(viewer.View(), &view);
    const TTextureImage frame = view.Render();
    ASSERT_EQ(frame.Width, 120);
    ASSERT_EQ(frame.Height, 80);
    ASSERT_EQ(frame.Rgba.size(), std::size_t(120 * 80 * 4));
    using Rgba = std::array<std::uint8_t, 4>;
    EXPECT_EQ(Pixel(frame, 60, 20), (Rgba{255, 0, 0, 255})) << "the square, below the middle: an early row";
    EXPECT_EQ(Pixel(frame, 60, 60), (Rgba{0, 0, 255, 255})) << "blue above the middle: a late row";
    EXPECT_EQ(Pixel(frame, 2, 2), (Rgba{0, 0, 255, 255}));
}

TEST_F(OffscreenViewTest, FramesRepeatBitForBitAndFollowTheScene) {
    TOffscreenView view(viewer, 64, 64);
    const TTextureImage first = view.Render();
    EXPECT_EQ(view.Render().Rgba, first.Rgba);
    square->Visible = false;
    EXPECT_NE(view.Render().Rgba, first.Rgba);
}

TEST_F(OffscreenViewTest, ExtensionEntryPointsComeThroughEgl) {
    TOffscreenView view(viewer, 16, 16);
    view.Render();
    // Mesa offers compiled vertex arrays; their functions are found only through the binding.
    EXPECT_TRUE(square->CompiledArrays);
}

TEST_F(OffscreenViewTest, ViewsOneAfterAnotherAndTogether) {
    {
        TOffscreenView first(viewer, 32, 32);
        TOffscreenView second(viewer, 48, 24);
        EXPECT_EQ(viewer.View(), &second) << "the newer view takes over";
        EXPECT_TRUE(first.Render().Empty()) << "the older one has no viewer left";
        EXPECT_EQ(second.Render().Width, 48);
    }
    EXPECT_EQ(viewer.View(), nullptr);
    TOffscreenView third(viewer, 20, 20);
    EXPECT_EQ(third.Render().Width, 20);
}

TEST_F(OffscreenViewTest, TheViewerMayGoFirst) {
    auto viewer = std::make_unique<TSceneViewer>();
    viewer->SetCamera(camera);
    TOffscreenView view(*viewer, 16, 16);
    viewer.reset();
    EXPECT_TRUE(view.Render().Empty());
}

// A viewer shown in a second view draws there what it drew in the first: its textures (here a
// HUD sprite's) are made anew in the new context. They were kept from the old one, and the
// sprite showed as a white block.
TEST_F(OffscreenViewTest, ASecondViewMakesItsOwnTextures) {
    THUDSprite& sprite = scene.Objects().AddChild(std::make_unique<THUDSprite>());
    TTextureImage picture{4, 4, {}};
    for (int i = 0; i < 16; ++i) picture.Rgba.insert(picture.Rgba.end(), {0, 200, 0, 255});
    sprite.SetImage(picture);
    sprite.Position.SetPoint(20, 20, 0);
    sprite.Width = sprite.Height = 16;
    TOffscreenView first(viewer, 64, 64);
    const TTextureImage inFirst = first.Render();
    using Rgba = std::array<std::uint8_t, 4>;
    ASSERT_EQ(Pixel(inFirst, 20, 64 - 20), (Rgba{0, 200, 0, 255})) << "the sprite, green";
    TOffscreenView second(viewer, 64, 64);
    EXPECT_EQ(first.Render().Rgba.size(), 0u) << "the first view no longer shows the viewer";
    const TTextureImage inSecond = second.Render();
    EXPECT_EQ(Pixel(inSecond, 20, 64 - 20), (Rgba{0, 200, 0, 255}));
    EXPECT_EQ(inSecond.Rgba, inFirst.Rgba);
}

}  // namespace
}  // namespace kzmv
