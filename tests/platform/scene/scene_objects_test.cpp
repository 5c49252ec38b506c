/*
 * Exercises the scene graph. It checks TScene's nested update holds and viewer notification,
 * TSceneObject's mapping between model and scene coordinates, and the order in which a parent's
 * matrix combines with its child's. It also checks the order in which AdvanceTime reaches children
 * and progress handlers. A CountingViewer registered through AddViewer counts SceneChanged calls,
 * so each test reads how many repaints the scene asked for. Objects enter the tree through
 * AddChild, which takes the unique_ptr and returns a reference to the object now held.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/exceptions.h"
#include "platform/scene/scene_objects.h"

namespace kzmv {
namespace {

// Viewer link that only counts notifications; the tests read changes directly.
class CountingViewer : public TSceneViewerLink {
public:
    void SceneChanged() override { ++changes; }
    int changes = 0;
};

TEST(Scene, HoldsNestAndTheLastReleaseAnnouncesOneChange) {
    TScene scene;
    CountingViewer viewer;
    scene.AddViewer(viewer);
    // Two nested holds: the changes signalled inside them are announced as one, and only when the
    // outer EndUpdate releases the last hold.
    scene.BeginUpdate();
    scene.BeginUpdate();
    scene.SignalChange();
    scene.SignalChange();
    scene.EndUpdate();
    EXPECT_EQ(viewer.changes, 0);
    scene.EndUpdate();
    EXPECT_EQ(viewer.changes, 1);
    // With no hold left, each signal reaches the viewer at once.
    scene.SignalChange();
    EXPECT_EQ(viewer.changes, 2);
}

TEST(Scene, ReleaseWithoutHoldIsAnInternalError) {
    TScene scene;
    // An EndUpdate with no matching BeginUpdate throws EAssertionFailed.
    EXPECT_THROW(scene.EndUpdate(), EAssertionFailed);
}

TEST(Scene, MovingAnObjectAsksForARepaint) {
    TScene scene;
    CountingViewer viewer;
    scene.AddViewer(viewer);
    TSceneObject& object = scene.Objects().AddChild(std::make_unique<TSceneObject>());
    // Adding the object may itself signal a change, so the count is taken after it.
    const int before = viewer.changes;
    object.Position.SetX(3);
    EXPECT_EQ(viewer.changes, before + 1);
    object.Position.SetX(3);  // unchanged: nothing to repaint
    EXPECT_EQ(viewer.changes, before + 1);
}

void ExpectNear(const TVector4f& got, const TVector4f& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
    EXPECT_NEAR(got.w, want.w, 1e-5);
}

// The figure's placement: Direction (0, 1, 0), Up (0, -0, -1), Scale 0.05. Its model stands
// along model z and faces model -y; in the scene it must stand along y and face +z.
TEST(SceneObject, FigureOrientationTurnsModelUpIntoSceneUp) {
    TScene scene;
    TSceneObject& actor = scene.Objects().AddChild(std::make_unique<TSceneObject>());
    actor.Direction.SetVector(0, 1, 0);
    actor.Up.SetVector(0, -0.0f, -1);
    actor.Scale.SetVector(0.05f, 0.05f, 0.05f);
    struct Case {
        const char* name;
        TVector4f model;
        TVector4f scene;
    };
    // Head top: model z 667 becomes scene y, times 0.05 gives 33.35. Front: model -y 100 becomes
    // scene +z 5. Left hand: model x 200 becomes scene x 10, and model z 80 becomes scene y 4.
    const Case cases[] = {
        {"head top", {0, 0, 667, 1}, {0, 33.35f, 0, 1}},
        {"front", {0, -100, 0, 1}, {0, 0, 5, 1}},
        {"left hand", {200, 0, 80, 1}, {10, 4, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(actor.LocalToAbsolute(c.model), c.scene);
        // The inverse mapping must bring each scene point back to its model point.
        ExpectNear(actor.AbsoluteToLocal(c.scene), c.model);
    }
}

TEST(SceneObject, AbsoluteMatrixAppliesTheParentAfterTheChild) {
    TScene scene;
    TSceneObject& parent = scene.Objects().AddChild(std::make_unique<TSceneObject>());
    parent.Position.SetPoint(10, 0, 0);
    parent.Scale.SetVector(2, 2, 2);
    TSceneObject& child = parent.AddChild(std::make_unique<TSceneObject>());
    child.Position.SetPoint(0, 1, 0);
    EXPECT_EQ(child.Scene(), &scene);
    EXPECT_EQ(child.Parent(), &parent);
    // The child's offset (0, 1, 0) turns (1, 0, 0) into (1, 1, 0). The parent's scale then doubles
    // it to (2, 2, 0), and the parent's position adds (10, 0, 0), giving (12, 2, 0).
    ExpectNear(child.LocalToAbsolute({1, 0, 0, 1}), {12, 2, 0, 1});
    // The child's origin (0, 1, 0) takes the same path: scaled to (0, 2, 0), then moved to (10, 2,
    // 0).
    const TXyz origin = child.AbsolutePosition();
    EXPECT_FLOAT_EQ(origin.x, 10);
    EXPECT_FLOAT_EQ(origin.y, 2);
}

TEST(SceneObject, AdvanceTimeReachesChildrenBeforeTheProgressEvent) {
    TScene scene;
    TSceneObject& parent = scene.Objects().AddChild(std::make_unique<TSceneObject>());
    TSceneObject& child = parent.AddChild(std::make_unique<TSceneObject>());
    std::string order;
    parent.OnProgress = [&](TSceneObject&, const TProgressTimes& t) {
        order += "parent" + std::to_string(int(t.deltaTime * 1000));
    };
    child.OnProgress = [&](TSceneObject&, const TProgressTimes&) { order += "child,"; };
    scene.AdvanceTime({0.03, 1.0});
    // The delta 0.03 s appears as 30 in the parent's text, and the child's entry comes first.
    EXPECT_EQ(order, "child,parent30");
}

}  // namespace
}  // namespace kzmv
