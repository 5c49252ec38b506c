// Named animations, controllers and the frame application of the actor.
#include <gtest/gtest.h>

#include <cstring>

#include "core/exceptions.h"
#include "platform/scene/render_context.h"
#include "skeleton/skeleton.h"
#include "tests/meshes/actor_fixture.h"

namespace kzmv {
namespace {

using testing::ActorInScene;
using enum TActorAnimationMode;
using enum TActorAnimationReference;

// ---- TActorAnimations ----------------------------------------------------------------------

TEST(ActorAnimations, AppendedItemIsEmptyAtFrameZeroUnderMorph) {
    // A bare TActor with no fixture is enough here, since an appended item only needs the
    // collection, not any frames to clamp against.
    TActor actor;
    TActorAnimation& item = actor.Animations().AppendAnimation();
    EXPECT_EQ(item.Name, "");
    EXPECT_EQ(item.StartFrame(), 0);
    EXPECT_EQ(item.EndFrame(), 0);
    EXPECT_EQ(item.Reference(), aarMorph);
    EXPECT_EQ(item.Index(), 0);
    // Item(1) must be the same object AppendAnimation returned, so callers may hold the returned
    // reference and later reach the same item by its index.
    TActorAnimation& second = actor.Animations().AppendAnimation();
    EXPECT_EQ(&second, &actor.Animations().Item(1));
}

TEST(ActorAnimations, FindByNameIgnoresTheCaseOfAToZOnly) {
    ActorInScene fixture(4);
    // "\xC4" and "\xE4" are Latin-1 capital and small a-umlaut; "\xC3\x84" and "\xC3\xA4" the
    // same letters in UTF-8. Neither pair may match: only A to Z fold.
    const char* names[] = {"walkhm",
                           "Belmori",
                           "stra\xC3\x9F"
                           "e",
                           "\xC4"
                           "b",
                           "\xC3\x84"
                           "x",
                           "twin",
                           "TWIN"};
    // Each name gets the range 0..0 in array order, so the indices below follow this list: "twin"
    // is 5 and "TWIN" is 6.
    for (const char* name : names) fixture.AddAnimation(name, 0, 0);
    struct Case {
        const char* name;
        const char* query;
        int wantIndex;  // -1: none
    };
    // Only ASCII A to Z fold. "\xC4B" still finds "\xC4b" at index 3 because the high byte is
    // compared as it is and only the trailing b folds. The comparison covers the whole length, so
    // a trailing space or a prefix never matches.
    const Case cases[] = {
        {"upper case query", "WALKHM", 0},
        {"lower case query", "belmori", 1},
        {"mixed case query", "bElMoRi", 1},
        {"letters fold around a non-ASCII byte pair",
         "STRA\xC3\x9F"
         "E",
         2},
        {"Latin-1 letters do not fold",
         "\xE4"
         "B",
         -1},
        {"UTF-8 letters do not fold",
         "\xC3\xA4"
         "X",
         -1},
        {"same bytes outside A-Z still match",
         "\xC4"
         "B",
         3},
        {"first match in index order", "Twin", 5},
        {"a longer name is another name", "walkhm ", -1},
        {"a shorter name is another name", "walk", -1},
        {"empty name", "", -1},
    };
    // SCOPED_TRACE tags any failure inside the loop with the case name, so a failing row can be
    // told apart from the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TActorAnimation* found = fixture.actor.Animations().FindByName(c.query);
        if (c.wantIndex < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // The expected item is compared by address, so a match must be the stored item itself
            // and not an equal copy.
            EXPECT_EQ(found, &fixture.actor.Animations().Item(c.wantIndex));
        }
    }
}

TEST(ActorAnimations, FindCoveringTakesTheFirstRangeOfTheSameReference) {
    ActorInScene fixture(10);
    // Ten morph targets give the morph reference ten frames, so "m" can take the range 0..9
    // without being clamped.
    auto& morphable = fixture.actor.MeshObjects().Add<TMorphableMeshObject>();
    for (int i = 0; i < 10; ++i) morphable.MorphTargetList.AddTarget();
    fixture.AddAnimation("a", 0, 2);
    fixture.AddAnimation("b", 2, 4);
    fixture.AddAnimation("m", 0, 9, aarMorph);
    struct Case {
        const char* name;
        int frame;
        TActorAnimationReference reference;
        const char* want;  // empty: none
    };
    // Ranges include both ends and are searched in index order: frame 2 lies in "a" (0..2) and "b"
    // (2..4), and "a" wins. Only items of the asked reference count, so frame 5 under aarSkeleton
    // finds nothing although "m" covers it.
    const Case cases[] = {
        {"inside the first", 1, aarSkeleton, "a"},           {"on a shared end the first wins", 2, aarSkeleton, "a"},
        {"inside the second", 3, aarSkeleton, "b"},          {"end included", 4, aarSkeleton, "b"},
        {"beyond every skeleton range", 5, aarSkeleton, ""}, {"below every range", -1, aarSkeleton, ""},
        {"morph range only for morph", 5, aarMorph, "m"},    {"no range under aarNone", 1, aarNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TActorAnimation* found = fixture.actor.Animations().FindCovering(c.frame, c.reference);
        // The empty string stands for no match, because found is turned into a name only when it
        // is not null.
        EXPECT_EQ(found != nullptr ? found->Name : std::string(), c.want);
    }
}

TEST(ActorAnimations, DisplayTextShowsIndexNameAndRange) {
    ActorInScene fixture(10);
    fixture.AddAnimation("belmori", 0, 0);
    fixture.AddAnimation("walkhm", 1, 7);
    // The format is "index - name [start - end]".
    EXPECT_EQ(fixture.actor.Animations().Item(0).DisplayName(), "0 - belmori [0 - 0]");
    EXPECT_EQ(fixture.actor.Animations().Item(1).DisplayName(), "1 - walkhm [1 - 7]");
    // After deleting item 0 the former item 1 shows index 0, so the index is read from the current
    // position each time, not kept from creation.
    fixture.actor.Animations().Delete(0);
    EXPECT_EQ(fixture.actor.Animations().Item(0).DisplayName(), "0 - walkhm [1 - 7]");
}

TEST(ActorAnimation, SettersClampToTheFramesAndPushTheOtherEnd) {
    struct Case {
        const char* name;
        int start, end;  // set end first, then start
        bool setStart;
        int value;
        int wantStart, wantEnd;
    };
    // Six stored frames.
    const Case cases[] = {
        {"start inside", 1, 4, true, 2, 2, 4},
        {"negative start gives 0", 1, 4, true, -2, 0, 4},
        {"start beyond gives the last frame and pushes the end", 1, 4, true, 9, 5, 5},
        {"start above the end pushes the end", 1, 3, true, 4, 4, 4},
        {"end inside", 1, 4, false, 3, 1, 3},
        {"end beyond gives the last frame", 1, 4, false, 6, 1, 5},
        {"negative end gives 0 and pulls the start", 1, 4, false, -1, 0, 0},
        {"end below the start pulls the start", 2, 4, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case keeps one row's setter from leaking into the next. Its argument
        // gives six frames, so the valid range is 0..5: a start of 9 clamps to 5 and pushes the
        // end from 4 up to 5.
        ActorInScene fixture(6);
        // The ASSERTs check that AddAnimation stored the range unclamped, so each case starts from
        // a known state.
        TActorAnimation& item = fixture.AddAnimation("x", c.start, c.end);
        ASSERT_EQ(item.StartFrame(), c.start);
        ASSERT_EQ(item.EndFrame(), c.end);
        // Exactly one setter runs per case, and setStart chooses which one.
        c.setStart ? item.SetStartFrame(c.value) : item.SetEndFrame(c.value);
        EXPECT_EQ(item.StartFrame(), c.wantStart);
        EXPECT_EQ(item.EndFrame(), c.wantEnd);
    }
}

TEST(ActorAnimation, SettersWithoutFramesGiveMinusOne) {
    // With zero frames the clamp range is 0..-1. The end of 3 is cut to -1, and the start is then
    // pulled down to -1 so that it stays no greater than the end.
    ActorInScene fixture(0);
    TActorAnimation& item = fixture.actor.Animations().AppendAnimation();
    item.SetReference(aarSkeleton);
    item.SetEndFrame(3);
    EXPECT_EQ(item.EndFrame(), -1);
    EXPECT_EQ(item.StartFrame(), -1);
}

TEST(ActorAnimation, ReferenceChangeReclampsTheRange) {
    ActorInScene fixture(10);
    auto& morphable = fixture.actor.MeshObjects().Add<TMorphableMeshObject>();
    // Three targets give the morph reference 3 frames against the skeleton's 10.
    for (int i = 0; i < 3; ++i) morphable.MorphTargetList.AddTarget();
    TActorAnimation& item = fixture.AddAnimation("x", 4, 8);
    EXPECT_EQ(item.AvailableFrameCount(), 10);
    // Switching to morph clamps 4..8 into 0..2, so both ends become 2.
    item.SetReference(aarMorph);
    EXPECT_EQ(item.AvailableFrameCount(), 3);
    EXPECT_EQ(item.StartFrame(), 2);
    EXPECT_EQ(item.EndFrame(), 2);
    // Going back to the skeleton reference does not bring back 4..8: the clamp lost the old range,
    // and 2..2 is already valid there.
    item.SetReference(aarSkeleton);
    EXPECT_EQ(item.StartFrame(), 2);
    EXPECT_EQ(item.EndFrame(), 2);
}

TEST(ActorAnimation, SameReferenceLeavesAnUnclampedRange) {
    ActorInScene fixture(10);
    TActorAnimation& source = fixture.AddAnimation("run", 6, 9);
    // The other fixture has only 3 frames, so 6..9 lies wholly outside it.
    ActorInScene other(3);
    TActorAnimation& copy = other.actor.Animations().AppendAnimation();
    copy.Assign(source);  // copies without clamping
    EXPECT_EQ(copy.Name, "run");
    EXPECT_EQ(copy.StartFrame(), 6);
    EXPECT_EQ(copy.EndFrame(), 9);
    EXPECT_EQ(copy.Reference(), aarSkeleton);
    // Setting the reference the item already has does not reclamp, so 6..9 stays although only 3
    // frames exist. Only a change of reference clamps.
    copy.SetReference(aarSkeleton);
    EXPECT_EQ(copy.StartFrame(), 6);
    EXPECT_EQ(copy.EndFrame(), 9);
}

TEST(ActorAnimation, FrameCountUnderNoReferenceIsAnInternalError) {
    ActorInScene fixture(4);
    // aarNone has no frame count. Both asking for it and switching to it throw the internal
    // assertion rather than yield a range.
    TActorAnimation& item = fixture.AddAnimation("x", 1, 2);
    EXPECT_THROW(item.SetReference(aarNone), EAssertionFailed);
    EXPECT_THROW(item.AvailableFrameCount(), EAssertionFailed);
}

TEST(ActorAnimations, AssignReplacesEveryItemByACopy) {
    ActorInScene source(10);
    source.AddAnimation("a", 1, 2);
    source.AddAnimation("b", 3, 9);
    ActorInScene target(2);
    // The target's "old" item must disappear: Assign replaces the items rather than appending to
    // them.
    target.AddAnimation("old", 0, 1);
    target.actor.Animations().Assign(source.actor.Animations());
    ASSERT_EQ(target.actor.Animations().Count(), 2);
    EXPECT_EQ(target.actor.Animations().Item(1).DisplayName(), "1 - b [3 - 9]");
    // The copies are new objects, so changing one actor's items never touches the other's.
    EXPECT_NE(&target.actor.Animations().Item(0), &source.actor.Animations().Item(0));
}

TEST(ActorAnimations, DestroyingTheQueuedItemClearsTheQueueAndTheNextTickStepsNormally) {
    ActorInScene fixture(10);
    fixture.AddAnimation("first", 0, 1);
    fixture.AddAnimation("walk", 6, 8);
    // Place appears to take start, end, current frame and mode (the copy test reads back 1, 4, 2
    // after Place(1, 4, 2, ...)). Here the actor loops over 0..5 from frame 2.
    fixture.Place(0, 5, 2, aamLoop);
    fixture.actor.SelectAnimation("walk", true);
    ASSERT_NE(fixture.actor.QueuedAnimation, nullptr);
    // Deleting the queued "walk" must clear the queue; otherwise QueuedAnimation would point at a
    // destroyed item.
    fixture.actor.Animations().Delete(1);
    EXPECT_EQ(fixture.actor.QueuedAnimation, nullptr);
    // With nothing queued, the next frame is the plain loop step from 2 to 3, not a jump into
    // walk's range.
    EXPECT_EQ(fixture.actor.FollowingFrameIndex(), 3);
    // The tick lands on frame 3 with half a frame over and stays in 0..5. "F3" is the one frame
    // event that move should raise.
    fixture.Tick(0.15);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 3);
    EXPECT_EQ(fixture.actor.EndFrame(), 5);
    EXPECT_FLOAT_EQ(fixture.actor.CurrentFrameDelta, 0.5f);
    EXPECT_EQ(fixture.Events(), "F3");
}

TEST(ActorAnimations, DestroyingAnotherItemKeepsTheQueue) {
    ActorInScene fixture(10);
    fixture.AddAnimation("first", 0, 1);
    TActorAnimation& walk = fixture.AddAnimation("walk", 6, 8);
    fixture.actor.SelectAnimation(&walk, true);
    // The queue still holds &walk after the item before it is removed: the item keeps its address
    // while its index drops from 1 to 0.
    fixture.actor.Animations().Delete(0);
    EXPECT_EQ(fixture.actor.QueuedAnimation, &walk);
}

// ---- controllers ---------------------------------------------------------------------------

TEST(AnimationControler, AttachesToOneActorAtATime) {
    ActorInScene first(2), second(2);
    // A new controller starts enabled with ratio 0 and no actor.
    TAnimationControler controller;
    EXPECT_TRUE(controller.Enabled());
    EXPECT_EQ(controller.Ratio(), 0.0f);
    controller.SetActor(&first.actor);
    EXPECT_EQ(first.actor.ControllerCount(), 1);
    // Attaching to the same actor again must not register it twice, so the count stays 1.
    controller.SetActor(&first.actor);
    EXPECT_EQ(first.actor.ControllerCount(), 1);
    // Moving to another actor detaches from the first, so a controller belongs to one actor at a
    // time.
    controller.SetActor(&second.actor);
    EXPECT_EQ(first.actor.ControllerCount(), 0);
    EXPECT_EQ(second.actor.ControllerCount(), 1);
    controller.SetActor(nullptr);
    EXPECT_EQ(second.actor.ControllerCount(), 0);
    EXPECT_EQ(controller.Actor(), nullptr);
}

TEST(AnimationControler, DetachingWithoutControllersIsAnInternalError) {
    TActor actor;
    TAnimationControler controller;
    // Detaching from an actor whose controller list is empty trips the internal assertion.
    EXPECT_THROW(actor.DetachController(controller), EAssertionFailed);
}

TEST(AnimationControler, DestroyingTheActorEmptiesTheControllersActor) {
    TAnimationControler a, b;
    {
        TActor actor;
        a.SetActor(&actor);
        b.SetActor(&actor);
        // The actor dies at the end of this block while both controllers live on.
        ASSERT_EQ(actor.ControllerCount(), 2);
    }
    // The actor's destruction must clear each attached controller's back pointer, or the later
    // SetEnabled would reach freed memory.
    EXPECT_EQ(a.Actor(), nullptr);
    EXPECT_EQ(b.Actor(), nullptr);
    a.SetEnabled(false);  // no actor left to tell
}

TEST(AnimationControler, DestroyingTheControllerDetachesIt) {
    ActorInScene fixture(2);
    TAnimationControler kept;
    kept.SetActor(&fixture.actor);
    {
        // gone's destructor, at the end of this block, must remove it from the actor, which leaves
        // kept as the only controller.
        TAnimationControler gone;
        gone.SetActor(&fixture.actor);
        ASSERT_EQ(fixture.actor.ControllerCount(), 2);
    }
    EXPECT_EQ(fixture.actor.ControllerCount(), 1);
    kept.SetActor(nullptr);
    EXPECT_EQ(fixture.actor.ControllerCount(), 0);
}

TEST(AnimationControler, ChangesReachTheSceneOnlyWithANameAndAnActor) {
    ActorInScene fixture(2);
    TAnimationControler controller;
    // viewer.changes counts the notifications that reach the scene.
    controller.SetRatio(0.5f);  // no actor: stored, nobody told
    EXPECT_EQ(controller.Ratio(), 0.5f);
    controller.SetActor(&fixture.actor);
    controller.SetRatio(0.25f);  // no animation name: the actor is not told
    // Enabled is stored as false even though nobody is told, which is why the SetEnabled(false)
    // two steps on counts as no change.
    controller.SetEnabled(false);
    EXPECT_EQ(fixture.viewer.changes, 0);
    // Giving the controller a name is the first change the actor hears of.
    controller.SetAnimationName("walkhm");
    EXPECT_EQ(fixture.viewer.changes, 1);
    controller.SetEnabled(false);
    EXPECT_EQ(fixture.viewer.changes, 1);
    controller.SetEnabled(true);
    // Only a real change of enabled notifies: false again is silent, while true notifies.
    EXPECT_EQ(fixture.viewer.changes, 2);
}

TEST(AnimationControler, AnimationNameComparesExactly) {
    ActorInScene fixture(2);
    TAnimationControler controller;
    controller.SetActor(&fixture.actor);
    struct Step {
        const char* name;
        bool wantChange;
    };
    // The steps run in order on one controller: an identical name is no change, a change of case
    // is one, and "" is a change that nobody hears of.
    const Step steps[] = {{"walkhm", true}, {"walkhm", false}, {"WALKHM", true}, {"WALKHM", false}, {"", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        fixture.viewer.changes = 0;
        controller.SetAnimationName(step.name);
        EXPECT_EQ(controller.AnimationName(), step.name);
        // Clearing the name is a change, but a nameless controller does not tell the actor.
        EXPECT_EQ(fixture.viewer.changes, step.wantChange && *step.name != '\0' ? 1 : 0);
    }
}

TEST(AnimationControler, RatioIsComparedUnclampedAndStoredClamped) {
    struct Case {
        const char* name;
        float before;
        float value;
        float wantRatio;
        bool wantChange;
    };
    const Case cases[] = {
        {"above one is stored as one", 0.0f, 1.5f, 1.0f, true},
        {"above one tells even when it already was one", 1.0f, 1.5f, 1.0f, true},
        {"one again is no change", 1.0f, 1.0f, 1.0f, false},
        {"negative is stored as zero", 0.5f, -0.2f, 0.0f, true},
        {"zero again is no change", 0.0f, 0.0f, 0.0f, false},
        {"inside the range", 0.25f, 0.75f, 0.75f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(2);
        TAnimationControler controller;
        controller.SetAnimationName("walk");
        // The ratio is set before attaching, so the setup itself raises no notification. The
        // counter is reset anyway before the value under test.
        controller.SetRatio(c.before);
        controller.SetActor(&fixture.actor);
        fixture.viewer.changes = 0;
        // The raw value is compared with the stored one before clamping. With 1 stored, 1.5
        // differs and so notifies, yet 1 is stored again.
        controller.SetRatio(c.value);
        EXPECT_EQ(controller.Ratio(), c.wantRatio);
        EXPECT_EQ(fixture.viewer.changes, c.wantChange ? 1 : 0);
    }
}

TEST(AnimationControler, BlendEntryFromTheRatioOverTheNamedRange) {
    struct Case {
        const char* name;
        const char* animation;
        bool enabled;
        float ratio;
        bool wantFilled;
        int wantIndex1, wantIndex2;
        float wantFactor;
    };
    // The range is 10..20, and the frame is start plus ratio times the length: 0.25 gives 10 + 2.5
    // = 12.5, so the indices are 12 and 13 with factor 0.5. At ratio 0 or 1 both indices sit on
    // the same end frame. The name is found ignoring case, unlike the exact check the controller
    // makes on its own name.
    const Case cases[] = {
        {"ratio 0 holds the start", "walk", true, 0.0f, true, 10, 10, 0.0f},
        {"ratio 1 holds the end", "walk", true, 1.0f, true, 20, 20, 0.0f},
        {"ratio 0.5 lands on a whole frame", "walk", true, 0.5f, true, 15, 16, 0.0f},
        {"ratio 0.25 lands between frames", "walk", true, 0.25f, true, 12, 13, 0.5f},
        {"name found without regard to case", "WALK", true, 0.5f, true, 15, 16, 0.0f},
        {"disabled gives no entry", "walk", false, 0.5f, false, 0, 0, 0.0f},
        {"unknown name gives no entry", "run", true, 0.5f, false, 0, 0, 0.0f},
    };
    // These lists outlive the loop. Only their addresses are used, to see which fields the fill
    // overwrites.
    TAffineVectorList externalPositions, externalRotations;
    TQuaternionList externalQuaternions;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Twenty-one frames make 0..20 valid, so walk's range 10..20 is not clamped.
        ActorInScene fixture(21);
        fixture.AddAnimation("walk", 10, 20);
        TAnimationControler controller;
        controller.SetActor(&fixture.actor);
        controller.SetAnimationName(c.animation);
        controller.SetEnabled(c.enabled);
        controller.SetRatio(c.ratio);
        // Impossible values make any write visible: when no entry is filled, the entry must come
        // back exactly as it was.
        const TFrameBlendEntry junk{-7, -8, -9.0f, -3.0f, &externalPositions, &externalRotations, &externalQuaternions};
        TFrameBlendEntry entry = junk;
        ASSERT_EQ(controller.FillBlendEntry(entry), c.wantFilled);
        if (!c.wantFilled) {
            EXPECT_EQ(entry.FrameIndex1, junk.FrameIndex1);
            EXPECT_EQ(entry.Weight, junk.Weight);
            continue;
        }
        EXPECT_EQ(entry.FrameIndex1, c.wantIndex1);
        EXPECT_EQ(entry.FrameIndex2, c.wantIndex2);
        EXPECT_FLOAT_EQ(entry.LerpFactor, c.wantFactor);
        // A filled entry always has weight 1. Positions are left alone, while rotations and
        // quaternions are set to null.
        EXPECT_EQ(entry.Weight, 1.0f);
        EXPECT_EQ(entry.ExternalPositions, &externalPositions);  // left as found
        EXPECT_EQ(entry.ExternalRotations, nullptr);
        EXPECT_EQ(entry.ExternalQuaternions, nullptr);
    }
}

TEST(AnimationControler, BaseControllerHasNothingToAdd) {
    ActorInScene fixture(2);
    TBaseAnimationControler controller;
    controller.SetActor(&fixture.actor);
    // Attaching raises a notification even without a name, unlike the named controller above.
    EXPECT_EQ(fixture.viewer.changes, 1);  // attaching tells the actor
    TFrameBlendEntry entry;
    EXPECT_FALSE(controller.FillBlendEntry(entry));
}

// ---- frame application ---------------------------------------------------------------------

// Two stored frames of one bone: rotation x 0.1 and 0.2.
void AddTwoStoredFrames(TSkeleton& skeleton) {
    // One bone whose two stored frames differ only in rotation x, 0.1 and 0.2, so the expected
    // blends can be worked out by hand.
    skeleton.RootBoneList.AddBone(0, "root");
    for (const float angle : {0.1f, 0.2f}) {
        TSkeletonFrame& frame = skeleton.StoredFrames.AddFrame();
        frame.PositionList.AppendXyz(0, 0, 0);
        frame.RotationList.AppendXyz(angle, 0, 0);
    }
}

TEST(ActorFrameApplication, MorphReferenceWithoutTargetsLeavesTheSkeletonAlone) {
    TActor actor;
    AddTwoStoredFrames(actor.Skeleton());
    // A bare actor uses the morph reference. Without targets it has no frames, so recomputing the
    // model data gives the range 0..-1.
    actor.ModelDataChanged();  // aarMorph without targets: range 0 .. -1
    ASSERT_EQ(actor.EndFrame(), -1);
    actor.AnimationMode = aamLoop;
    TSkeletonFrame& active = actor.Skeleton().ActiveFrame();
    // These values can survive the pass only if nothing writes to the skeleton.
    active.RotationList[0] = {0.7f, 0.5f, 0.3f};
    TRenderContextInfo rci;
    actor.EmitGeometry(rci);  // no mesh objects: nothing reaches OpenGL
    EXPECT_EQ(actor.Skeleton().ActiveFrame().RotationList[0].x, 0.7f);
    EXPECT_EQ(actor.Skeleton().ActiveFrame().RotationList[0].z, 0.3f);
}

TEST(ActorFrameApplication, MorphTargetsAreBlendedOrShown) {
    struct Case {
        const char* name;
        TActorFrameInterpolation interpolation;
        float wantX;
    };
    // Targets put the vertex at x 0, 10 and 20; frame 1 of 0..2 with delta 0.25.
    const Case cases[] = {
        {"linear blend toward the next frame", TActorFrameInterpolation::afpLinear, 12.5f},
        {"no interpolation shows the current frame", TActorFrameInterpolation::afpNone, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(0);
        TActor& actor = fixture.actor;
        actor.Reference = aarMorph;
        auto& morphable = actor.MeshObjects().Add<TMorphableMeshObject>();
        // The base vertex at -5 must be overwritten by the pass.
        morphable.VertexPositions.AppendXyz(-5, 0, 0);
        for (const float x : {0.0f, 10.0f, 20.0f})
            morphable.MorphTargetList.AddTarget().VertexPositions.AppendXyz(x, 1, 2);
        // Frame 1 of 0..2 with delta 0.25 blends toward frame 2: 10 + 0.25 × (20 − 10) = 12.5.
        // Without interpolation frame 1 shows plainly as 10.
        fixture.Place(0, 2, 1, aamLoop);
        actor.FrameInterpolation = c.interpolation;
        actor.CurrentFrameDelta = 0.25f;
        TRenderContextInfo rci;
        actor.MeshObjects()[0].Shown = false;  // the frame is applied; nothing reaches OpenGL
        actor.EmitGeometry(rci);
        EXPECT_FLOAT_EQ(morphable.VertexPositions[0].x, c.wantX);
        // y = 1 comes from the targets, so the whole vertex is replaced, not only x.
        EXPECT_FLOAT_EQ(morphable.VertexPositions[0].y, 1);
    }
}

TEST(ActorFrameApplication, MorphFramesOutsideTheTargetsShowNothing) {
    // Every listed mode, including the backward ones, must cope with an empty range.
    for (const auto mode : {aamLoop, aamLoopBackward, aamBounceBackward, aamPlayOnce}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ActorInScene fixture(0);
        TActor& actor = fixture.actor;
        actor.Reference = aarMorph;
        auto& morphable = actor.MeshObjects().Add<TMorphableMeshObject>();
        morphable.VertexPositions.AppendXyz(-5, 0, 0);
        morphable.Shown = false;
        actor.ModelDataChanged();  // no targets: range 0 .. -1
        actor.AnimationMode = mode;
        actor.CurrentFrameDelta = 0.5f;
        TRenderContextInfo rci;
        EXPECT_NO_THROW(actor.EmitGeometry(rci));
        // Without a target to show, the base vertex stays at -5.
        EXPECT_EQ(morphable.VertexPositions[0].x, -5);
    }
}

TEST(ActorFrameApplication, SkeletonReferenceRebuildsTheActiveFrameEveryPass) {
    struct Case {
        const char* name;
        TActorFrameInterpolation interpolation;
        bool withController;
        float wantAngle;
    };
    // Frame 0 of range 0..1 with delta 0.5: the blend is halfway; without interpolation
    // frame 0 is shown. A controller at ratio 1 adds the end frame's rotation (0.2) on top.
    const Case cases[] = {
        {"linear blend", TActorFrameInterpolation::afpLinear, false, 0.15f},
        {"no interpolation", TActorFrameInterpolation::afpNone, false, 0.1f},
        {"no interpolation with a controller", TActorFrameInterpolation::afpNone, true, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(0);
        TActor& actor = fixture.actor;
        AddTwoStoredFrames(actor.Skeleton());
        fixture.AddAnimation("walk", 0, 1);
        // Range 0..1 from frame 0 in loop mode. Linear blending at delta 0.5 gives 0.1 + 0.5 ×
        // (0.2 − 0.1) = 0.15.
        fixture.Place(0, 1, 0, aamLoop);
        actor.FrameInterpolation = c.interpolation;
        actor.CurrentFrameDelta = 0.5f;
        TAnimationControler controller;
        if (c.withController) {
            controller.SetAnimationName("walk");
            controller.SetRatio(1.0f);
            controller.SetActor(&actor);
        }
        // The stale 0.9 must never survive: the active frame is rebuilt from the stored frames on
        // each pass, not accumulated onto.
        actor.Skeleton().ActiveFrame().RotationList[0] = {0.9f, 0, 0};
        TRenderContextInfo rci;
        actor.EmitGeometry(rci);
        EXPECT_NEAR(actor.Skeleton().ActiveFrame().RotationList[0].x, c.wantAngle, 1e-6);
    }
}

TEST(ActorFrameApplication, FrameBeyondTheStoredOnesLeavesTheActiveFrame) {
    ActorInScene fixture(0);
    TActor& actor = fixture.actor;
    AddTwoStoredFrames(actor.Skeleton());
    // The actor stands on frame 1 with no animation mode, so the pass wants frame 1.
    fixture.Place(0, 1, 1, aamNone);
    // The frames shrink under the actor: frame 1 is gone, and the pass must not read it.
    actor.Skeleton().StoredFrames.Remove(actor.Skeleton().StoredFrames.FrameAt(1));
    actor.Skeleton().ActiveFrame().RotationList[0] = {0.9f, 0, 0};
    TRenderContextInfo rci;
    actor.EmitGeometry(rci);
    // Frame 1 no longer exists, so the pass leaves the active frame untouched instead of reading
    // past the stored frames.
    EXPECT_EQ(actor.Skeleton().ActiveFrame().RotationList[0].x, 0.9f);
}

TEST(ActorCopyAnimationState, CopiesFramesModeAndQueueByName) {
    ActorInScene source(6), target(6);
    source.AddAnimation("walk", 3, 5);
    // The target's own item differs in case and range, which shows that the queue is matched by
    // name and not by range.
    target.AddAnimation("WALK", 1, 2);
    source.Place(1, 4, 2, aamBounceBackward);
    source.actor.CurrentFrameDelta = 0.25f;
    source.actor.FrameInterpolation = TActorFrameInterpolation::afpNone;
    source.actor.SelectAnimation("walk", true);
    // The delta is set again after SelectAnimation, so the copied value is 0.25 whatever the
    // selection left.
    source.actor.CurrentFrameDelta = 0.25f;
    target.actor.CopyAnimationStateFrom(&source.actor);
    EXPECT_EQ(target.actor.StartFrame(), 1);
    EXPECT_EQ(target.actor.EndFrame(), 4);
    EXPECT_EQ(target.actor.CurrentFrame(), 2);
    EXPECT_EQ(target.actor.CurrentFrameDelta, 0.25f);
    EXPECT_EQ(target.actor.AnimationMode, aamBounceBackward);
    EXPECT_EQ(target.actor.FrameInterpolation, TActorFrameInterpolation::afpNone);
    // The queue points at the target's own item found by name, not at the source's item.
    EXPECT_EQ(target.actor.QueuedAnimation, &target.actor.Animations().Item(0));
    // Empty events mean the copy writes the fields directly rather than stepping through frames.
    EXPECT_EQ(target.Events(), "");  // plain writes
}

TEST(ActorCopyAnimationState, FramesAtOrBeyondTheCountAreNotTaken) {
    ActorInScene source(8), target(4);
    source.Place(2, 7, 5, aamLoop);
    target.Place(1, 3, 2, aamNone);
    // Against the target's 4 frames the start of 2 is taken, but the end of 7 and the current
    // frame of 5 are not, so 3 and 2 stay. The mode is always taken.
    target.actor.CopyAnimationStateFrom(&source.actor);
    EXPECT_EQ(target.actor.StartFrame(), 2);
    EXPECT_EQ(target.actor.EndFrame(), 3);
    EXPECT_EQ(target.actor.CurrentFrame(), 2);
    EXPECT_EQ(target.actor.AnimationMode, aamLoop);
    EXPECT_EQ(target.actor.QueuedAnimation, nullptr);
    // A null source changes nothing.
    target.actor.CopyAnimationStateFrom(nullptr);
    EXPECT_EQ(target.actor.EndFrame(), 3);
}

TEST(ActorCopy, TakesTheBaseMeshAnimationsModeAndFrameState) {
    ActorInScene source(6), target(6);
    source.actor.MeshObjects().Add<TMeshObject>().VertexPositions.AppendXyz(1, 2, 3);
    source.AddAnimation("walk", 1, 4);
    source.AddAnimation("run", 5, 5);
    source.Place(1, 4, 3, aamBounceForward);
    source.actor.SelectAnimation("run", true);
    target.AddAnimation("old", 0, 0);
    // CopyFrom replaces the animations (the "old" item goes) and takes the mesh, the mode, the
    // frames and the queue.
    target.actor.CopyFrom(source.actor);
    ASSERT_EQ(target.actor.Animations().Count(), 2);
    EXPECT_EQ(target.actor.Animations().Item(0).DisplayName(), "0 - walk [1 - 4]");
    EXPECT_EQ(target.actor.AnimationMode, aamBounceForward);
    EXPECT_EQ(target.actor.StartFrame(), 1);
    EXPECT_EQ(target.actor.EndFrame(), 4);
    EXPECT_EQ(target.actor.CurrentFrame(), 3);
    // The queue lands on the target's own copy of "run".
    EXPECT_EQ(target.actor.QueuedAnimation, &target.actor.Animations().Item(1));
    ASSERT_EQ(target.actor.MeshObjects().Count(), 1);
    EXPECT_EQ(target.actor.MeshObjects()[0].VertexPositions[0].z, 3);
    EXPECT_EQ(target.Events(), "");
}

TEST(ActorCopy, FromAPlainBaseMeshKeepsTheAnimations) {
    ActorInScene target(6);
    target.AddAnimation("walk", 1, 4);
    TBaseMesh mesh;
    mesh.MeshObjects().Add<TMeshObject>();
    // A plain TBaseMesh has no animations, so the target's list is kept while the mesh objects are
    // replaced.
    target.actor.CopyFrom(mesh);
    EXPECT_EQ(target.actor.Animations().Count(), 1);
    EXPECT_EQ(target.actor.MeshObjects().Count(), 1);
}

TEST(ActorAnimations, DeletingOutsideTheItemsIsAnInternalError) {
    TActor actor;
    actor.Animations().AppendAnimation();
    // Both indices lie outside 0..0. Each assertion fires before anything is removed, so the count
    // stays 1.
    EXPECT_THROW(actor.Animations().Delete(1), EAssertionFailed);
    EXPECT_THROW(actor.Animations().Delete(-1), EAssertionFailed);
    EXPECT_EQ(actor.Animations().Count(), 1);
}

}  // namespace
}  // namespace kzmv
