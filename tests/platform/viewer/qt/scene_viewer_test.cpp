/*
 * Tests the Qt scene viewer by rendering a real scene through a widget and reading back pixels and
 * OpenGL state. Each test starts from the same scene: two lights, a dummy target at the origin,
 * and a camera aimed at it. The viewer draws into a widget made by CreateViewerWidget, and
 * GrabViewerFrame takes one frame from that widget as a QImage. Mouse events go to the QWindow
 * found by ViewerWindowOf. Other tests cover grid sampling, the frame counter, repaint on scene
 * change, the EventGuard wrapper, and what happens when the viewer, the view or the scene is
 * destroyed first.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/scene/render_context.h"
#include "platform/viewer/camera.h"
#include "platform/viewer/hud_sprite.h"
#include "platform/viewer/qt/viewer_window.h"
#include "platform/viewer/scene_helpers.h"
#include "platform/viewer/scene_viewer.h"

namespace kzmv {
namespace {

// A flat, unlit square of side 2 in the object's z = 0 plane, its front face towards +z when
// wound counter-clockwise.
class FlatSquare : public TSceneObject {
public:
    // Colour given to glColor4fv; with lighting off it reaches the frame unchanged, so the default
    // gives pure red pixels.
    TColor4 Color{1, 0, 0, 1};
    // When true, the vertices go out in reverse order. The winding then becomes clockwise, which
    // BackFacesAreCulled expects to be culled.
    bool Clockwise = false;

    // Lighting is switched off only between the push and the pop. Objects drawn after this one
    // still find it enabled, as the state check in
    // FrameLeavesTheBufferDefaultsAndTheCamerasPerspective requires.
    void RenderObject(TRenderContextInfo& rci, bool, bool) override {
        rci.GLStates->PushEnableState();
        rci.GLStates->Disable(GL_LIGHTING);
        glColor4fv(Color.data());
        const float xs[4] = {-1, 1, 1, -1};
        const float ys[4] = {-1, -1, 1, 1};
        glBegin(GL_QUADS);
        for (int i = 0; i < 4; ++i) {
            // Clockwise sends k = 3, 2, 1, 0, that is (-1,1), (1,1), (1,-1), (-1,-1): the same
            // corners traced the other way.
            const int k = Clockwise ? 3 - i : i;
            glVertex3f(xs[k], ys[k], 0);
        }
        glEnd();
        rci.GLStates->PopEnableState();
    }
};

class SceneViewerTest : public ::testing::Test {
protected:
    // QApplication must exist before any QWidget is built, and it is created at most once per
    // process. argc and argv are static because QApplication keeps references to them for its
    // whole life.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "scene_viewer_test";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) app_ = new QApplication(argc, argv);
    }

    // The window's arrangement: two lights, the target at the origin, the camera at
    // (0, 10, 60) looking at it.
    SceneViewerTest() {
        // Two lights, at x = 100 and x = -100. The state test expects exactly GL_LIGHT0 and
        // GL_LIGHT1 to be enabled, and GL_LIGHT2 not.
        for (float x : {100.0f, -100.0f}) {
            auto& light = scene.Objects().AddChild(std::make_unique<TLightSource>());
            light.Position.SetPoint(x, 100, 100);
            light.Ambient = {1, 1, 1, 1};
        }
        target = &scene.Objects().AddChild(std::make_unique<TDummyCube>());
        camera = &scene.Objects().AddChild(std::make_unique<TCamera>());
        camera->Position.SetPoint(0, 10, 60);
        camera->SetTargetObject(target);
        viewer.SetCamera(camera);
        // The widget is resized to 408 x 377, the frame size that the pixel tests assert.
        widget.reset(CreateViewerWidget(viewer));
        widget->resize(408, 377);
    }

    // Draws one frame off screen and returns it. The state tests rely on this leaving the view's
    // OpenGL context current.
    QImage Grab() { return GrabViewerFrame(*widget); }

    // Background colour: expected at every pixel where nothing in the scene is drawn.
    static QRgb Blue() { return qRgb(0, 0, 255); }

    static QApplication* app_;
    TScene scene;
    TDummyCube* target = nullptr;
    TCamera* camera = nullptr;
    TSceneViewer viewer;
    std::unique_ptr<QWidget> widget;
    // Counts the calls that reach EventGuard in GuardWrapsEveryCallFromTheView.
    int guardedCalls = 0;
};

QApplication* SceneViewerTest::app_ = nullptr;

TEST_F(SceneViewerTest, EmptySceneIsBlueWithTheBannerOnTop) {
    // A 4 x 2 picture, bottom row first: red, black, green, black / black, white, black, yellow.
    TTextureImage picture{4, 2, {255, 0, 0, 9, 0,   0,   0,   9, 0, 255, 0, 9, 0,   0,   0, 9,
                                 0,   0, 0, 9, 255, 255, 255, 9, 0, 0,   0, 9, 255, 255, 0, 9}};
    auto& sprite = scene.Objects().AddChild(std::make_unique<THUDSprite>());
    sprite.SetImage(picture);
    sprite.Width = 4;
    sprite.Height = 2;
    // The picture lists its bottom row first, and screen y grows downwards. So the bottom row
    // (red, black, green, black) lands on screen row 21, below the top row on row 20.
    sprite.Position.SetPoint(12, 21, 0);  // centre: covers x 10..13, y 20..21 (y downwards)

    const QImage frame = Grab();
    ASSERT_EQ(frame.width(), 408);
    ASSERT_EQ(frame.height(), 377);
    struct Case {
        const char* name;
        int x, y;
        QRgb want;
    };
    // The input alpha is 9 on every texel, but the check at the end expects 0 on black and 255
    // elsewhere. That is why every black texel shows the blue background.
    const Case cases[] = {
        {"background, top-left", 0, 0, Blue()},
        {"background, centre", 204, 188, Blue()},
        {"background, bottom-right", 407, 376, Blue()},
        {"just left of the sprite", 9, 20, Blue()},
        {"just below the sprite", 10, 22, Blue()},
        {"top row: black shows the background", 10, 20, Blue()},
        {"top row: white", 11, 20, qRgb(255, 255, 255)},
        {"top row: black", 12, 20, Blue()},
        {"top row: yellow", 13, 20, qRgb(255, 255, 0)},
        {"bottom row: red", 10, 21, qRgb(255, 0, 0)},
        {"bottom row: black", 11, 21, Blue()},
        {"bottom row: green", 12, 21, qRgb(0, 255, 0)},
        {"bottom row: black at the end", 13, 21, Blue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame.pixel(c.x, c.y), c.want);
    }
    // The picture kept as given, with alpha 0 exactly on the black pixels.
    const std::vector<std::uint8_t> alphas = {255, 0, 255, 0, 0, 255, 0, 255};
    // Element 4 * i + 3 is the alpha of texel i in stored order, bottom row first. For example, i
    // = 5 is the white texel, so the expected alpha is 255.
    for (std::size_t i = 0; i < alphas.size(); ++i) EXPECT_EQ(sprite.Image().Rgba[4 * i + 3], alphas[i]);
}

TEST_F(SceneViewerTest, SpriteCoversTheSceneAndHiddenSpritesDoNot) {
    auto& square = scene.Objects().AddChild(std::make_unique<FlatSquare>());
    square.Scale.SetVector(40, 40, 1);  // fills the view
    auto& sprite = scene.Objects().AddChild(std::make_unique<THUDSprite>());
    std::vector<std::uint8_t> rgb(2 * 2 * 3, 255);
    // A 2 x 2 all-white image, drawn 20 x 20 at the view's centre.
    sprite.SetImage(TTextureImage::FromRgb(2, 2, rgb));
    sprite.Width = 20;
    sprite.Height = 20;
    sprite.Position.SetPoint(204, 188, 0);

    QImage frame = Grab();
    EXPECT_EQ(frame.pixel(204, 188), qRgb(255, 255, 255));
    // (100, 100) lies outside the sprite, so the square shows there.
    EXPECT_EQ(frame.pixel(100, 100), qRgb(255, 0, 0));
    sprite.Visible = false;
    frame = Grab();
    // With the sprite hidden, the centre shows the square behind it.
    EXPECT_EQ(frame.pixel(204, 188), qRgb(255, 0, 0));
}

TEST_F(SceneViewerTest, BackFacesAreCulled) {
    auto& square = scene.Objects().AddChild(std::make_unique<FlatSquare>());
    struct Case {
        const char* name;
        bool clockwise;
        QRgb want;
    };
    const Case cases[] = {
        {"counter-clockwise: front, drawn", false, qRgb(255, 0, 0)},
        {"clockwise: back, culled", true, Blue()},
    };
    // The same square is reused for every case; each Grab redraws it with that case's winding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        square.Clockwise = c.clockwise;
        EXPECT_EQ(Grab().pixel(204, 188), c.want);
    }
}

TEST_F(SceneViewerTest, FrameLeavesTheBufferDefaultsAndTheCamerasPerspective) {
    auto& sprite = scene.Objects().AddChild(std::make_unique<THUDSprite>());
    std::vector<std::uint8_t> rgb(2 * 2 * 3, 200);
    sprite.SetImage(TTextureImage::FromRgb(2, 2, rgb));
    Grab();  // draws a frame and leaves the view's context current
    ASSERT_NE(QOpenGLContext::currentContext(), nullptr);
    // The sprite put back every state it changed.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    // One variable is reused for each query below; each get overwrites it.
    GLint value = 0;
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_DEPTH_WRITEMASK, &value);
    EXPECT_EQ(value, GL_TRUE);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_ONE);
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &value);
    EXPECT_EQ(value, GL_ALWAYS);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(value, 0);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    GLfloat ambient[4] = {};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // (0.2, 0.2, 0.2, 1) is OpenGL's initial light-model ambient, so the viewer leaves it as it
    // found it.
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    EXPECT_FLOAT_EQ(ambient[3], 1.0f);

    // The two lights, full white ambient, shining everywhere; no third one.
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
    GLfloat light[4] = {};
    glGetLightfv(GL_LIGHT1, GL_AMBIENT, light);
    EXPECT_FLOAT_EQ(light[0], 1.0f);
    // A cutoff of 180 means no spotlight cone, and a constant attenuation of 1 means no fall-off.
    // Both are OpenGL's initial values.
    glGetLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, light);
    EXPECT_FLOAT_EQ(light[0], 180.0f);
    glGetLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, light);
    EXPECT_FLOAT_EQ(light[0], 1.0f);

    // glFrustum with near 0.92635 and a 1 x 0.92402 window there: 2n / width = 1.85270,
    // 2n / height = 2.00504; (f + n) / (n - f) with f = n + 500.
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[0], 1.85270f, 1e-4);
    EXPECT_NEAR(projection[5], 2.00504f, 1e-4);
    // For glFrustum this element is -(f + n) / (f - n). With f - n = 500 that is -(500 + 2n) /
    // 500, about -1.0037.
    EXPECT_NEAR(projection[10], -(500 + 2 * 0.92635f) / 500, 1e-4);
    // Elements 8 and 9 are (r + l) / (r - l) and (t + b) / (t - b). Zero means the frustum is
    // centred on the view axis.
    EXPECT_NEAR(projection[8], 0, 1e-6);
    EXPECT_NEAR(projection[9], 0, 1e-6);
}

// Count is the number of samples min, min + step, … that do not pass max. Example: -12 to 12 step
// 4 gives 24 / 4 + 1 = 7 samples, ending at 12. Example: 0 to 10 step 4 gives 0, 4, 8, so 3
// samples. A step of zero or less, or max below min, leaves min alone. Ten steps of 0.1 must still
// count 11 samples.
TEST(GridSampling, CountsTheSamplesFromMinToMax) {
    struct Case {
        const char* name;
        TGridSampling sampling;
        int count;
        float last;
    };
    const Case cases[] = {
        {"-12 to 12 step 4", {-12, 12, 4}, 7, 12},     {"-20 to 20 step 4", {-20, 20, 4}, 11, 20},
        {"max between samples", {0, 10, 4}, 3, 8},     {"tenths reach the end", {0, 1, 0.1f}, 11, 1},
        {"no step: min only", {-3, 3, 0}, 1, -3},      {"negative step: min only", {-3, 3, -1}, 1, -3},
        {"max below min: min only", {3, -3, 1}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.sampling.Count(), c.count);
        EXPECT_NEAR(c.sampling.At(c.sampling.Count() - 1), c.last, 1e-5);
    }
}

// Whether any pixel of column x between rows top and bottom has the colour.
bool ColumnHas(const QImage& frame, int x, int top, int bottom, QRgb colour) {
    for (int y = top; y <= bottom; ++y)
        if (frame.pixel(x, y) == colour) return true;
    return false;
}

TEST_F(SceneViewerTest, GridDrawsUnlitLinesOnlyWhenVisible) {
    // One line along x through the target, which sits in the middle of the view.
    auto& grid = scene.Objects().AddChild(std::make_unique<TXYZGrid>());
    grid.LineColor = {1, 1, 0, 1};
    grid.XSamplingScale = {-20, 20, 4};
    grid.YSamplingScale = {0, 0, 1};
    grid.ZSamplingScale = {0, 0, 1};
    grid.SetParts({TGridPart::gpX});

    QImage frame = Grab();
    // The line runs across the view near the centre row, 188. Finding no yellow anywhere in rows 0
    // to 180 shows it is a single thin line.
    EXPECT_TRUE(ColumnHas(frame, 100, 184, 193, qRgb(255, 255, 0)));
    EXPECT_FALSE(ColumnHas(frame, 100, 0, 180, qRgb(255, 255, 0)));
    ASSERT_NE(QOpenGLContext::currentContext(), nullptr);
    // The grid's lines are unlit, but lighting is back on after the frame.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));

    grid.SetParts({TGridPart::gpZ});  // along z only: seen end-on, a dot at the centre
    frame = Grab();
    EXPECT_FALSE(ColumnHas(frame, 100, 0, 376, qRgb(255, 255, 0)));

    grid.SetParts({TGridPart::gpX});
    // Hiding the grid removes the line, even though the X part is selected again.
    grid.Visible = false;
    frame = Grab();
    EXPECT_FALSE(ColumnHas(frame, 100, 0, 376, qRgb(255, 255, 0)));
}

TEST_F(SceneViewerTest, FrameCounterMeasuresRenderedFrames) {
    // No frame has been drawn yet, so the counter reads 0.
    EXPECT_EQ(viewer.MeasuredFramesPerSecond(), 0);
    for (int i = 0; i < 3; ++i) Grab();
    EXPECT_GT(viewer.MeasuredFramesPerSecond(), 0);
    viewer.RestartFrameCounter();
    EXPECT_EQ(viewer.MeasuredFramesPerSecond(), 0);
}

TEST_F(SceneViewerTest, SceneChangeRepaintsTheView) {
    // Showing the widget schedules a paint. The loop waits up to 50 rounds of 10 ms for the first
    // frame.
    widget->show();
    for (int i = 0; i < 50 && viewer.MeasuredFramesPerSecond() == 0; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    QApplication::processEvents();
    // After the restart, handling events with no scene change must not draw.
    viewer.RestartFrameCounter();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(viewer.MeasuredFramesPerSecond(), 0) << "no change, no frame";

    // Signalling a change must lead, through the event loop, to a new frame.
    scene.SignalChange();
    for (int i = 0; i < 50 && viewer.MeasuredFramesPerSecond() == 0; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_GT(viewer.MeasuredFramesPerSecond(), 0);
}

TEST_F(SceneViewerTest, MouseInputReachesTheHooks) {
    struct Down {
        TMouseButton button;
        TShiftState shift;
        int x, y;
    };
    std::vector<Down> downs;
    std::vector<Down> moves;
    viewer.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) { downs.push_back({b, s, x, y}); };
    // OnMouseMove reports no button, so mbLeft is only a filler value for the shared record.
    viewer.OnMouseMove = [&](TShiftState s, int x, int y) { moves.push_back({TMouseButton::mbLeft, s, x, y}); };

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 7), QPointF(5, 7), Qt::RightButton, Qt::RightButton,
                      Qt::ControlModifier);
    // sendEvent delivers synchronously, so the hooks have already run when the asserts check them.
    QApplication::sendEvent(&ViewerWindowOf(*widget), &press);
    QMouseEvent shiftMove(QEvent::MouseMove, QPointF(3, 9), QPointF(3, 9), Qt::NoButton, Qt::NoButton,
                          Qt::ShiftModifier);
    QApplication::sendEvent(&ViewerWindowOf(*widget), &shiftMove);
    QMouseEvent plainMove(QEvent::MouseMove, QPointF(4, 9), QPointF(4, 9), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ViewerWindowOf(*widget), &plainMove);
    QMouseEvent dragMove(QEvent::MouseMove, QPointF(6, 2), QPointF(6, 2), Qt::NoButton, Qt::LeftButton,
                         Qt::AltModifier);
    QApplication::sendEvent(&ViewerWindowOf(*widget), &dragMove);

    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].button, TMouseButton::mbRight);
    // The shift state carries the held buttons as well as the keys: the right-button press adds
    // ssRight to Ctrl, and the drag with the left button held adds ssLeft to Alt.
    EXPECT_EQ(downs[0].shift, (TShiftState{TShiftFlag::ssCtrl, TShiftFlag::ssRight}));
    EXPECT_EQ(downs[0].x, 5);
    EXPECT_EQ(downs[0].y, 7);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].shift, TShiftState{TShiftFlag::ssShift});
    EXPECT_EQ(moves[0].x, 3);
    EXPECT_EQ(moves[0].y, 9);
    EXPECT_TRUE(moves[1].shift.Empty());
    EXPECT_EQ(moves[2].shift, (TShiftState{TShiftFlag::ssAlt, TShiftFlag::ssLeft}));
}

TEST_F(SceneViewerTest, GuardWrapsEveryCallFromTheView) {
    // The window's guard catches what a handler throws, so nothing reaches the window system.
    viewer.OnMouseMove = [](TShiftState, int, int) { throw std::runtime_error("handler failed"); };
    // The guard runs each handler and swallows std::exception, so the throwing move handler stops
    // there.
    viewer.EventGuard = [&](const std::function<void()>& handler) {
        ++guardedCalls;
        try {
            handler();
        } catch (const std::exception&) {
        }
    };
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&ViewerWindowOf(*widget), &move);
    Grab();
    // At least two calls, not exactly two, since other calls from the view may also pass through
    // the guard.
    EXPECT_GE(guardedCalls, 2);  // the move and the paint
}

TEST_F(SceneViewerTest, ViewerAndViewOutliveEachOtherSafely) {
    {
        auto other = std::make_unique<TSceneViewer>();
        other->SetCamera(camera);
        std::unique_ptr<QWidget> view(CreateViewerWidget(*other));
        view->resize(50, 40);
        EXPECT_EQ(GrabViewerFrame(*view).size(), QSize(50, 40));
        // Once its viewer is destroyed, the widget survives, and grabbing from it yields a null
        // image.
        other.reset();  // the view stays, drawing nothing more
        EXPECT_TRUE(GrabViewerFrame(*view).isNull());
    }
    // The view goes first: the viewer keeps working without one.
    widget.reset();
    scene.SignalChange();
    EXPECT_EQ(viewer.Camera(), camera);
}

TEST_F(SceneViewerTest, DestroyedSceneEmptiesTheViewer) {
    auto otherScene = std::make_unique<TScene>();
    auto& otherCamera = otherScene->Objects().AddChild(std::make_unique<TCamera>());
    TSceneViewer other;
    other.SetCamera(&otherCamera);
    EXPECT_EQ(other.Scene(), otherScene.get());
    // Destroying the scene clears both the viewer's camera and its scene to null.
    otherScene.reset();
    EXPECT_EQ(other.Camera(), nullptr);
    EXPECT_EQ(other.Scene(), nullptr);
}

}  // namespace
}  // namespace kzmv
