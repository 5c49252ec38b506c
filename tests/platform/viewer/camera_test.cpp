#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/viewer/camera.h"
#include "platform/viewer/scene_helpers.h"

namespace kzmv {
namespace {

void ExpectPoint(const TXyz& got, const TXyz& want, float tolerance = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Near plane = 50 x 2 x 96 / (25.4 x max(W, H)); the view spans W/max x H/max units there.
TEST(Camera, PerspectiveFollowsTheLensAndTheViewSize) {
    struct Case {
        const char* name;
        int width, height;
        float nearPlane, halfWidth, halfHeight, fovX, fovY;
    };
    const Case cases[] = {
        // 9600 / (25.4 x 408) = 0.92635; 2 atan(0.5 / 0.92635) = 56.72; 2 atan(0.46201 / 0.92635) = 53.01
        {"design size 408 x 377", 408, 377, 0.92635f, 0.5f, 0.46201f, 56.72f, 53.01f},
        // The taller side now sets the scale: the same angles, swapped.
        {"tall 377 x 408", 377, 408, 0.92635f, 0.46201f, 0.5f, 53.01f, 56.72f},
        // 9600 / 2540 = 3.77953; 2 atan(0.5 / 3.77953) = 15.07
        {"square 100 x 100", 100, 100, 3.77953f, 0.5f, 0.5f, 15.07f, 15.07f},
    };
    TCamera camera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(camera.NearPlane(c.width, c.height), c.nearPlane, 1e-4);
        const TFrustum f = camera.Frustum(c.width, c.height);
        EXPECT_NEAR(f.Near, c.nearPlane, 1e-4);
        EXPECT_NEAR(f.Far, c.nearPlane + 500, 1e-3);
        EXPECT_NEAR(f.Right, c.halfWidth, 1e-5);
        EXPECT_NEAR(f.Left, -c.halfWidth, 1e-5);
        EXPECT_NEAR(f.Top, c.halfHeight, 1e-5);
        EXPECT_NEAR(f.Bottom, -c.halfHeight, 1e-5);
        const TFieldOfView fov = camera.FieldOfView(c.width, c.height);
        EXPECT_NEAR(fov.Horizontal, c.fovX, 0.01);
        EXPECT_NEAR(fov.Vertical, c.fovY, 0.01);
    }
}

TEST(Camera, LongerLensNarrowsTheView) {
    TCamera camera;
    camera.FocalLength = 100;
    camera.DepthOfView = 10;
    // Twice the focal length, twice the distance: 1.85270, far plane 10 beyond.
    EXPECT_NEAR(camera.NearPlane(408, 377), 1.85270f, 1e-4);
    EXPECT_NEAR(camera.Frustum(408, 377).Far, 11.85270f, 1e-4);
}

// The window's set-up: target at the origin, camera at (0, 10, 60), up (0, 1, 0).
struct OrbitScene {
    TScene scene;
    TDummyCube& target = scene.Objects().AddChild(std::make_unique<TDummyCube>());
    TCamera& camera = scene.Objects().AddChild(std::make_unique<TCamera>());
    OrbitScene() {
        camera.Position.SetPoint(0, 10, 60);
        camera.SetTargetObject(&target);
    }
};

TEST(Camera, OrbitMovesOnTheSphereAroundTheTarget) {
    const float dist = std::sqrt(3700.0f);  // 60.8276
    const float p0 = std::acos(10 / dist);  // pitch of (0, 10, 60) from the up axis
    const float deg = 3.14159265f / 180;
    struct Case {
        const char* name;
        float pitch, turn;
        TXyz want;
    };
    const Case cases[] = {
        // Dragging 10 px left: 10 degrees counter-clockwise seen from above, towards +x.
        {"turn left 10", 0, 10, {60 * std::sin(10 * deg), 10, 60 * std::cos(10 * deg)}},
        {"turn right 10", 0, -10, {-60 * std::sin(10 * deg), 10, 60 * std::cos(10 * deg)}},
        // Dragging up tilts the camera towards the pole below the target.
        {"pitch 10", 10, 0, {0, dist * std::cos(p0 + 10 * deg), dist * std::sin(p0 + 10 * deg)}},
        {"turn 90", 0, 90, {60, 10, 0}},
        // Dragging far down stops 0.025 rad from straight above, far up from straight below.
        {"far down", -1000, 0, {0, dist * std::cos(0.025f), dist * std::sin(0.025f)}},
        {"far up", 1000, 0, {0, -dist * std::cos(0.025f), dist * std::sin(0.025f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitScene s;
        s.camera.OrbitAroundTarget(c.pitch, c.turn);
        ExpectPoint(s.camera.AbsolutePosition(), c.want);
        EXPECT_NEAR(Length(s.camera.AbsolutePosition()), dist, 1e-3);
        EXPECT_EQ(s.camera.Position.AsVector().w, 1.0f);
        // Direction and Up stay as they were.
        ExpectPoint(s.camera.Direction.AsAffine(), {0, 0, 1}, 0);
        ExpectPoint(s.camera.Up.AsAffine(), {0, 1, 0}, 0);
    }
}

TEST(Camera, OrbitFromAPoleStillTurns) {
    OrbitScene s;
    s.camera.OrbitAroundTarget(-1000, 0);
    s.camera.OrbitAroundTarget(-1000, 0);  // at the limit already: stays there
    const float dist = std::sqrt(3700.0f);
    ExpectPoint(s.camera.AbsolutePosition(), {0, dist * std::cos(0.025f), dist * std::sin(0.025f)});
    s.camera.OrbitAroundTarget(0, 90);
    ExpectPoint(s.camera.AbsolutePosition(), {dist * std::sin(0.025f), dist * std::cos(0.025f), 0});
}

TEST(Camera, OrbitStoresThePositionInTheParentsFrame) {
    TScene scene;
    TDummyCube& target = scene.Objects().AddChild(std::make_unique<TDummyCube>());
    target.Position.SetPoint(5, 0, 0);
    TDummyCube& rig = scene.Objects().AddChild(std::make_unique<TDummyCube>());
    rig.Position.SetPoint(5, 0, 0);
    rig.Scale.SetVector(2, 2, 2);
    TCamera& camera = rig.AddChild(std::make_unique<TCamera>());
    camera.Position.SetPoint(0, 5, 30);  // absolute (5, 10, 60)
    camera.SetTargetObject(&target);

    camera.OrbitAroundTarget(0, 10);
    // Absolute: target + (60 sin 10, 10, 60 cos 10) = (15.4189, 10, 59.0885); local: minus
    // the rig's offset, halved.
    ExpectPoint(camera.Position.AsAffine(), {5.20945f, 5, 29.54423f});
    ExpectPoint(camera.AbsolutePosition(), {15.4189f, 10, 59.0885f});
}

TEST(Camera, WithoutTargetOrbitDoesNothing) {
    OrbitScene s;
    s.camera.SetTargetObject(nullptr);
    s.camera.OrbitAroundTarget(10, 10);
    ExpectPoint(s.camera.AbsolutePosition(), {0, 10, 60}, 0);
}

TEST(Camera, DestroyedTargetEmptiesTheLink) {
    TCamera camera;
    auto target = std::make_unique<TDummyCube>();
    camera.SetTargetObject(target.get());
    camera.Position.SetPoint(0, 10, 60);
    target.reset();
    EXPECT_EQ(camera.TargetObject(), nullptr);
    camera.OrbitAroundTarget(10, 10);
    ExpectPoint(camera.AbsolutePosition(), {0, 10, 60}, 0);
}

TEST(Camera, ViewLooksFromThePositionAtTheTarget) {
    OrbitScene s;
    const TMat44 view = s.camera.ViewMatrix();
    const float dist = std::sqrt(3700.0f);
    struct Case {
        const char* name;
        TXyz world, want;
    };
    const Case cases[] = {
        {"eye at the origin", {0, 10, 60}, {0, 0, 0}},
        {"target straight ahead", {0, 0, 0}, {0, 0, -dist}},
        // Scene +x is to the right; 1 unit straight above the target is up and slightly back
        // (the camera looks down by atan(10 / 60)).
        {"right of the target", {1, 0, 0}, {1, 0, -dist}},
        {"above the target", {0, 1, 0}, {0, 60 / dist, -dist + 10 / dist}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPoint(TransformPoint(c.world, view), c.want);
    }
}

TEST(Camera, ViewWithoutTargetLooksAlongTheDirection) {
    TScene scene;
    TCamera& camera = scene.Objects().AddChild(std::make_unique<TCamera>());
    camera.Position.SetPoint(1, 2, 3);
    camera.Direction.SetVector(0, 0, -1);
    ExpectPoint(TransformPoint({1, 2, -7}, camera.ViewMatrix()), {0, 0, -10});
}

}  // namespace
}  // namespace kzmv
