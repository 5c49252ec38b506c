// Frame setters, mode turns, the following frame, and the per-tick step of the actor.
#include <gtest/gtest.h>

#include "core/exceptions.h"
#include "tests/meshes/actor_fixture.h"

namespace kzmv {
namespace {

using testing::ActorInScene;
using enum TActorAnimationMode;

enum class Setter { Start, End, Current };

// Each row gives the stored frame count, the range, frame and mode that Place sets up, the setter
// to call with its value, and the range, frame, mode and event text expected afterwards.
struct SetterCase {
    const char* name;
    int frames;
    int start, end, current;
    TActorAnimationMode mode;
    Setter setter;
    int value;
    int wantStart, wantEnd, wantCurrent;
    TActorAnimationMode wantMode;
    const char* wantEvents;
};

// Six stored frames (0..5) unless the case says otherwise.
const SetterCase SetterCases[] = {
    {"current beyond the last frame gives the last", 6, 0, 5, 2, aamNone, Setter::Current, 9, 0, 5, 5, aamNone, "F5"},
    {"negative current gives 0", 6, 0, 5, 2, aamNone, Setter::Current, -3, 0, 5, 0, aamNone, "F0"},
    {"current set to its value fires nothing", 6, 0, 5, 2, aamNone, Setter::Current, 2, 0, 5, 2, aamNone, ""},
    {"current with no frames gives -1", 0, 0, 0, 0, aamNone, Setter::Current, 4, 0, 0, -1, aamNone, "F-1"},
    {"current may leave the playing range", 6, 1, 3, 2, aamLoop, Setter::Current, 5, 1, 3, 5, aamLoop, "F5"},
    {"play once reaching the end stops", 6, 2, 5, 4, aamPlayOnce, Setter::Current, 5, 2, 5, 5, aamNone, "F5"},
    {"play once elsewhere plays on", 6, 2, 5, 4, aamPlayOnce, Setter::Current, 3, 2, 5, 3, aamPlayOnce, "F3"},
    {"bounce forward at the end turns", 6, 2, 5, 4, aamBounceForward, Setter::Current, 5, 2, 5, 5, aamBounceBackward,
     "F5"},
    {"bounce forward at the start goes on", 6, 2, 5, 4, aamBounceForward, Setter::Current, 2, 2, 5, 2, aamBounceForward,
     "F2"},
    {"bounce backward at the start turns", 6, 2, 5, 4, aamBounceBackward, Setter::Current, 2, 2, 5, 2, aamBounceForward,
     "F2"},
    {"bounce backward at the end goes on", 6, 2, 5, 4, aamBounceBackward, Setter::Current, 5, 2, 5, 5,
     aamBounceBackward, "F5"},
    {"loop at the end keeps looping", 6, 2, 5, 4, aamLoop, Setter::Current, 5, 2, 5, 5, aamLoop, "F5"},
    {"loop backward at the start keeps looping", 6, 2, 5, 4, aamLoopBackward, Setter::Current, 2, 2, 5, 2,
     aamLoopBackward, "F2"},
    {"start above the current frame pulls it up", 6, 0, 5, 1, aamNone, Setter::Start, 3, 3, 5, 3, aamNone, "F3"},
    {"start above the end raises the end", 6, 0, 2, 1, aamNone, Setter::Start, 4, 4, 4, 4, aamNone, "F4"},
    {"start beyond the frames keeps its value", 6, 1, 5, 2, aamNone, Setter::Start, 6, 1, 5, 2, aamNone, ""},
    {"negative start keeps its value", 6, 1, 5, 2, aamNone, Setter::Start, -1, 1, 5, 2, aamNone, ""},
    {"start pulling the frame turns bounce backward", 6, 0, 5, 1, aamBounceBackward, Setter::Start, 3, 3, 5, 3,
     aamBounceForward, "F3"},
    {"end below the current frame pulls it down", 6, 0, 5, 4, aamNone, Setter::End, 2, 0, 2, 2, aamNone, "F2"},
    {"end below the start leaves the start", 6, 3, 5, 3, aamNone, Setter::End, 1, 3, 1, 1, aamNone, "F1"},
    {"end beyond the frames keeps its value", 6, 0, 4, 2, aamNone, Setter::End, 6, 0, 4, 2, aamNone, ""},
    {"end pulling the frame stops play once", 6, 0, 5, 4, aamPlayOnce, Setter::End, 3, 0, 3, 3, aamNone, "F3"},
};

// Each row gets a fresh fixture, so no state carries between rows. For example, "start above the
// end raises the end" starts at range 0..2 with frame 1. SetStartFrame(4) then gives start 4, end
// 4 and frame 4, with the single event F4. Rows with values outside 0..5 show the other rule: the
// start and end setters ignore out-of-range values and change nothing, while the current-frame
// setter clamps them.
TEST(ActorFrameSetters, ClampMoveTheFrameTurnTheModeAndReport) {
    for (const SetterCase& c : SetterCases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(c.frames);
        fixture.Place(c.start, c.end, c.current, c.mode);
        // This must come after Place, because Place zeroes the delta. The 0.4 marker then shows
        // whether the setter reset it.
        fixture.actor.CurrentFrameDelta = 0.4f;
        TActor& actor = fixture.actor;
        switch (c.setter) {
            case Setter::Start: actor.SetStartFrame(c.value); break;
            case Setter::End: actor.SetEndFrame(c.value); break;
            case Setter::Current: actor.SetCurrentFrame(c.value); break;
        }
        EXPECT_EQ(actor.StartFrame(), c.wantStart);
        EXPECT_EQ(actor.EndFrame(), c.wantEnd);
        EXPECT_EQ(actor.CurrentFrame(), c.wantCurrent);
        EXPECT_EQ(actor.AnimationMode, c.wantMode);
        EXPECT_EQ(fixture.Events(), c.wantEvents);
        // Every row that expects a frame change expects exactly one F event, so a non-empty event
        // text is enough to mean the frame moved.
        const bool moved = *c.wantEvents != '\0';
        // A frame change resets the delta and asks for a repaint; no change touches nothing.
        EXPECT_EQ(actor.CurrentFrameDelta, moved ? 0.0f : 0.4f);
        EXPECT_EQ(fixture.viewer.changes > 0, moved);
    }
}

// The actor is built outside any scene and without the fixture, so Reference keeps its own default
// (morph) instead of the skeleton reference the fixture sets.
TEST(ActorFrameSetters, NewActorStartsAtRestWithDefaults) {
    TActor actor;
    EXPECT_TRUE(actor.DirectDraw());
    EXPECT_EQ(actor.FrameInterpolation, TActorFrameInterpolation::afpLinear);
    EXPECT_EQ(actor.AnimationMode, aamNone);
    EXPECT_EQ(actor.Interval, 100);
    EXPECT_EQ(actor.Options(), aoSkeletonNormalizeNormals);
    EXPECT_EQ(actor.Reference, TActorAnimationReference::aarMorph);
    EXPECT_EQ(actor.StartFrame(), 0);
    EXPECT_EQ(actor.EndFrame(), 0);
    EXPECT_EQ(actor.CurrentFrame(), 0);
    EXPECT_EQ(actor.CurrentFrameDelta, 0.0f);
    EXPECT_FALSE(actor.OverlaySkeleton);
    EXPECT_EQ(actor.QueuedAnimation, nullptr);
    EXPECT_EQ(actor.Animations().Count(), 0);
    EXPECT_EQ(actor.ControllerCount(), 0);
    EXPECT_EQ(actor.AvailableFrameCount(), 0);
}

// The frame count comes from whatever source Reference names. The skeleton reference gives the
// four stored frames and no reference gives 0. The morph reference gives 0 until a morphable mesh
// object exists, then one frame per morph target, here 3.
TEST(ActorFrameSetters, FrameCountFollowsTheReference) {
    ActorInScene fixture(4);
    TActor& actor = fixture.actor;
    EXPECT_EQ(actor.AvailableFrameCount(), 4);
    actor.Reference = TActorAnimationReference::aarNone;
    EXPECT_EQ(actor.AvailableFrameCount(), 0);
    actor.Reference = TActorAnimationReference::aarMorph;
    EXPECT_EQ(actor.AvailableFrameCount(), 0);
    auto& morphable = actor.MeshObjects().Add<TMorphableMeshObject>();
    for (int i = 0; i < 3; ++i) morphable.MorphTargetList.AddTarget();
    EXPECT_EQ(actor.AvailableFrameCount(), 3);
}

// The first two calls pass the values a new actor already holds (see the defaults test), so no
// repaint is requested. After that, each real change adds exactly one.
TEST(ActorFrameSetters, OptionsAndOverlayAskForRepaintsOnlyWhenChanged) {
    ActorInScene fixture(2);
    TActor& actor = fixture.actor;
    actor.SetOptions(aoSkeletonNormalizeNormals);
    actor.SetOverlaySkeleton(false);
    EXPECT_EQ(fixture.viewer.changes, 0);
    actor.SetOptions(0);
    EXPECT_EQ(actor.Options(), 0);
    EXPECT_EQ(fixture.viewer.changes, 1);
    actor.SetOverlaySkeleton(true);
    EXPECT_TRUE(actor.OverlaySkeleton);
    EXPECT_EQ(fixture.viewer.changes, 2);
}

// ---- FollowingFrameIndex -------------------------------------------------------------------

struct FollowingCase {
    // The current frame to place in the range 2..5 with the given mode, and the index
    // FollowingFrameIndex should return.
    const char* name;
    TActorAnimationMode mode;
    int current;
    int want;
};

// Range 2..5 of eight frames.
const FollowingCase FollowingCases[] = {
    {"none inside the range", aamNone, 3, 4},
    {"none stays at the end", aamNone, 5, 5},
    {"play once inside the range", aamPlayOnce, 4, 5},
    {"play once stays at the end", aamPlayOnce, 5, 5},
    {"loop inside the range", aamLoop, 3, 4},
    {"loop wraps from the end to the start", aamLoop, 5, 2},
    {"bounce forward inside the range", aamBounceForward, 2, 3},
    {"bounce forward at the end wraps like a loop", aamBounceForward, 5, 2},
    {"bounce backward inside the range", aamBounceBackward, 4, 3},
    {"bounce backward at the start wraps to the end", aamBounceBackward, 2, 5},
    {"loop backward inside the range", aamLoopBackward, 3, 2},
    {"loop backward wraps from the start to the end", aamLoopBackward, 2, 5},
};

// FollowingFrameIndex answers "where would the next step go" for each mode. At the end frame 5,
// none and play-once stay at 5, loop wraps to the start 2, and bounce-forward also gives 2 rather
// than 4. At the start frame 2, bounce-backward and loop-backward wrap to the end 5.
TEST(ActorFollowingFrame, EachModeAtTheRangeEnds) {
    for (const FollowingCase& c : FollowingCases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(8);
        fixture.Place(2, 5, c.current, c.mode);
        EXPECT_EQ(fixture.actor.FollowingFrameIndex(), c.want);
        // FollowingFrameIndex is a pure query: it leaves the current frame alone.
        EXPECT_EQ(fixture.actor.CurrentFrame(), c.current);  // asking moves nothing
    }
}

// Once an animation is queued, its start frame 6 is the next frame whatever the mode and wherever
// the frame sits in 2..5.
TEST(ActorFollowingFrame, QueuedAnimationStartIsNextInEveryMode) {
    for (const FollowingCase& c : FollowingCases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(8);
        fixture.Place(2, 5, c.current, c.mode);
        // The true argument queues the animation instead of switching at once.
        fixture.actor.SelectAnimation(&fixture.AddAnimation("walk", 6, 7), true);
        EXPECT_EQ(fixture.actor.FollowingFrameIndex(), 6);
    }
}

TEST(ActorFollowingFrame, ModeOutsideItsValuesIsAnInternalError) {
    ActorInScene fixture(8);
    fixture.Place(2, 5, 3, aamLoop);
    // The value 6 is not one of the mode enumerators used in these tables.
    fixture.actor.AnimationMode = static_cast<TActorAnimationMode>(6);
    EXPECT_THROW(fixture.actor.FollowingFrameIndex(), EAssertionFailed);
}

// ---- AdvanceFrames and AdvanceTime ---------------------------------------------------------

TEST(ActorAdvanceFrames, PlayOnceReportsTheChangeThenTheEnd) {
    // The step first reports the new frame, then the end. Play-once then drops to mode none, so
    // any later step stays at 5.
    ActorInScene fixture(8);
    fixture.Place(2, 5, 4, aamPlayOnce);
    fixture.actor.AdvanceFrames(1);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 5);
    EXPECT_EQ(fixture.actor.AnimationMode, aamNone);
    EXPECT_EQ(fixture.Events(), "F5 E5");
}

// With range 2..4 from frame 3, four steps give 4 (end reached, so the mode turns backward), 3, 2
// (start reached, so the mode turns forward), and 3. The end and start events follow the F event
// of the frame that caused them.
TEST(ActorAdvanceFrames, BounceTurnsAtBothEnds) {
    ActorInScene fixture(8);
    fixture.Place(2, 4, 3, aamBounceForward);
    fixture.actor.AdvanceFrames(4);  // 4, 3, 2, 3
    EXPECT_EQ(fixture.Events(), "F4 E4 F3 F2 S2 F3");
    EXPECT_EQ(fixture.actor.AnimationMode, aamBounceForward);
}

// Time turns into frames at Interval milliseconds per frame. Thirty ms is 0.3 of a frame, so the
// delta runs 0.3, 0.6, 0.9. The fourth tick makes 1.2: one step is taken and the whole frame is
// subtracted, leaving 0.2. The fifth tick reaches 0.5.
TEST(ActorAdvanceTime, ThirtyMillisecondTicksStepOnTheFourth) {
    struct Tick {
        int wantFrame;
        float wantDelta;
    };
    // Interval 100: each 30 ms tick adds 0.3 of a frame.
    const Tick ticks[] = {{0, 0.3f}, {0, 0.6f}, {0, 0.9f}, {1, 0.2f}, {1, 0.5f}};
    ActorInScene fixture(6);
    fixture.Place(0, 5, 0, aamLoop);
    int number = 0;
    for (const Tick& tick : ticks) {
        SCOPED_TRACE("tick " + std::to_string(++number));
        fixture.Tick(0.030);
        EXPECT_EQ(fixture.actor.CurrentFrame(), tick.wantFrame);
        EXPECT_NEAR(fixture.actor.CurrentFrameDelta, tick.wantDelta, 1e-5);
    }
    EXPECT_EQ(fixture.Events(), "F1");
}

// Two 50 ms ticks make the delta exactly 1.0, and no step is taken: stepping needs more than one
// whole frame. A further 12.5 ms makes 1.125, which steps once and keeps 0.125.
TEST(ActorAdvanceTime, ADeltaOfExactlyOneDoesNotStep) {
    ActorInScene fixture(6);
    fixture.Place(0, 5, 0, aamLoop);
    fixture.Tick(0.05);
    fixture.Tick(0.05);
    EXPECT_EQ(fixture.actor.CurrentFrameDelta, 1.0f);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 0);
    fixture.Tick(0.0125);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 1);
    EXPECT_NEAR(fixture.actor.CurrentFrameDelta, 0.125f, 1e-6);
}

// 350 ms is 3.5 frames, so three whole steps are taken in one tick and every step fires its own
// events. From frame 1 in range 0..2, the steps go to 2 (end), wrap to 0 (start), then go to 1.
// Half a frame is left in the delta.
TEST(ActorAdvanceTime, LongTickStepsSeveralFramesWithAllTheirEvents) {
    ActorInScene fixture(6);
    fixture.Place(0, 2, 1, aamLoop);
    fixture.Tick(0.35);  // 3.5 frames: 2, 0, 1
    EXPECT_EQ(fixture.Events(), "F2 E2 F0 S0 F1");
    EXPECT_EQ(fixture.actor.CurrentFrame(), 1);
    EXPECT_FLOAT_EQ(fixture.actor.CurrentFrameDelta, 0.5f);
}

// From frame 2 in range 0..3, the first of the three steps reaches 3: F3 E3, and the mode becomes
// none. The other two steps leave the frame at 3 and only repeat the end event. In the next tick
// the mode is none, so no step or event happens.
TEST(ActorAdvanceTime, PlayOnceRemainingStepsReportTheEndAgain) {
    ActorInScene fixture(6);
    fixture.Place(0, 3, 2, aamPlayOnce);
    fixture.Tick(0.35);
    EXPECT_EQ(fixture.Events(), "F3 E3 E3 E3");
    EXPECT_EQ(fixture.actor.AnimationMode, aamNone);
    EXPECT_FLOAT_EQ(fixture.actor.CurrentFrameDelta, 0.5f);
    fixture.events.clear();
    fixture.Tick(0.35);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 3);
    EXPECT_EQ(fixture.Events(), "");
}

// Each row hits one condition that makes AdvanceTime return before adding to the delta: mode none,
// an interval of zero or below, a one-frame range, or a load that left no frames.
TEST(ActorAdvanceTime, StopsBeforeTouchingTheDelta) {
    struct Case {
        const char* name;
        int frames;
        int start, end;
        TActorAnimationMode mode;
        int interval;
        bool afterModelData;  // the range a load leaves: 0 .. count - 1
    };
    const Case cases[] = {
        {"mode none", 6, 0, 5, aamNone, 100, false},
        {"interval zero", 6, 0, 5, aamLoop, 0, false},
        {"negative interval", 6, 0, 5, aamLoop, -10, false},
        {"one-frame range", 6, 3, 3, aamLoop, 100, false},
        {"no frames after a load (end -1)", 0, 0, 0, aamLoop, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(c.frames);
        fixture.Place(c.start, c.end, c.start, c.mode);
        // With zero frames, ModelDataChanged leaves the range 0 .. -1. The assertion checks that
        // start and end differ, so this row tests the no-frames rule and not the one-frame rule.
        if (c.afterModelData) {
            fixture.actor.ModelDataChanged();
            ASSERT_NE(fixture.actor.StartFrame(), fixture.actor.EndFrame());
            // Anything ModelDataChanged fired or asked for is cleared, so only the tick's own
            // effects are counted.
            fixture.events.clear();
            fixture.viewer.changes = 0;
        }
        fixture.actor.Interval = c.interval;
        fixture.Tick(0.35);
        EXPECT_EQ(fixture.actor.CurrentFrameDelta, 0.0f);
        EXPECT_EQ(fixture.Events(), "");
        EXPECT_EQ(fixture.viewer.changes, 0);
    }
}

// A 30 ms tick stays below one frame. Only linear interpolation draws that in-between delta, so
// only it asks for one repaint.
TEST(ActorAdvanceTime, OnlyAnInterpolatingActorRepaintsBetweenFrames) {
    for (const auto interpolation : {TActorFrameInterpolation::afpLinear, TActorFrameInterpolation::afpNone}) {
        ActorInScene fixture(6);
        fixture.Place(0, 5, 0, aamLoop);
        fixture.actor.FrameInterpolation = interpolation;
        fixture.Tick(0.03);
        EXPECT_EQ(fixture.viewer.changes, interpolation == TActorFrameInterpolation::afpLinear ? 1 : 0);
    }
}

// The progress event is independent of the early return for an idle actor. It fires once and
// receives the tick's delta time unchanged.
TEST(ActorAdvanceTime, ProgressEventRunsEvenWhenTheActorIsIdle) {
    ActorInScene fixture(0);
    int progress = 0;
    fixture.actor.OnProgress = [&](TSceneObject&, const TProgressTimes& times) {
        EXPECT_EQ(times.deltaTime, 0.25);
        ++progress;
    };
    fixture.Tick(0.25);
    EXPECT_EQ(progress, 1);
}

// ---- SelectAnimation -----------------------------------------------------------------------

TEST(ActorSelectAnimation, SmoothSwitchHappensAtTheNextStepWithoutFurtherSteps) {
    // Lookup by name ignores case, since "WALK" finds "walk". Queuing zeroes the delta but leaves
    // the frame and fires nothing. The 50 ms tick brings the delta to 0.5. The 100 ms tick brings
    // it to 1.5, and the switch then replaces the step: the range becomes 6..8, the frame 6, the
    // delta 0, with only F6. The leftover half frame is dropped.
    ActorInScene fixture(10);
    fixture.Place(0, 5, 2, aamLoop);
    fixture.actor.CurrentFrameDelta = 0.7f;
    // An unknown name leaves both the queue and the delta as they were, 0.7.
    fixture.actor.SelectAnimation("walk", true);  // no such animation yet: nothing happens
    EXPECT_EQ(fixture.actor.QueuedAnimation, nullptr);
    EXPECT_FLOAT_EQ(fixture.actor.CurrentFrameDelta, 0.7f);
    TActorAnimation& walk = fixture.AddAnimation("walk", 6, 8);
    fixture.actor.SelectAnimation("WALK", true);
    EXPECT_EQ(fixture.actor.QueuedAnimation, &walk);
    EXPECT_EQ(fixture.actor.CurrentFrameDelta, 0.0f);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 2);
    EXPECT_EQ(fixture.Events(), "");

    fixture.Tick(0.05);  // delta 0.5: nothing yet
    EXPECT_EQ(fixture.actor.QueuedAnimation, &walk);
    fixture.Tick(0.10);  // delta 1.5: the switch, and no step after it
    EXPECT_EQ(fixture.actor.QueuedAnimation, nullptr);
    EXPECT_EQ(fixture.actor.StartFrame(), 6);
    EXPECT_EQ(fixture.actor.EndFrame(), 8);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 6);
    EXPECT_EQ(fixture.actor.CurrentFrameDelta, 0.0f);
    EXPECT_EQ(fixture.Events(), "F6");
}

TEST(ActorSelectAnimation, SmoothSwitchOntoTheCurrentStartStepsAsUsual) {
    ActorInScene fixture(10);
    fixture.Place(0, 5, 2, aamLoop);
    fixture.actor.SelectAnimation(&fixture.AddAnimation("idle", 2, 4), true);
    fixture.Tick(0.15);
    EXPECT_EQ(fixture.actor.StartFrame(), 2);
    EXPECT_EQ(fixture.actor.EndFrame(), 4);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 3);
    EXPECT_FLOAT_EQ(fixture.actor.CurrentFrameDelta, 0.5f);
    EXPECT_EQ(fixture.Events(), "F3");
}

// The old range is 0..2 with frame 1, and "run" is 5..8. The end goes to 5 and the frame moves to
// 5, then the range settles at 5..8. Only the single F5 event is recorded, and nothing is queued.
TEST(ActorSelectAnimation, AtOnceOntoARangeAboveTheCurrentOne) {
    struct Case {
        const char* name;
        TActorAnimationMode mode;
        TActorAnimationMode wantMode;
    };
    // The end is first raised to the new start and the frame moved there: the modes that
    // watch the end turn at that intermediate step.
    const Case cases[] = {
        {"none", aamNone, aamNone},
        {"play once stops", aamPlayOnce, aamNone},
        {"bounce forward turns", aamBounceForward, aamBounceBackward},
        {"loop", aamLoop, aamLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorInScene fixture(10);
        fixture.Place(0, 2, 1, c.mode);
        // The false argument switches at once instead of queuing.
        fixture.actor.SelectAnimation(&fixture.AddAnimation("run", 5, 8), false);
        EXPECT_EQ(fixture.actor.StartFrame(), 5);
        EXPECT_EQ(fixture.actor.EndFrame(), 8);
        EXPECT_EQ(fixture.actor.CurrentFrame(), 5);
        EXPECT_EQ(fixture.actor.AnimationMode, c.wantMode);
        EXPECT_EQ(fixture.Events(), "F5");
        EXPECT_EQ(fixture.actor.QueuedAnimation, nullptr);
    }
}

// Switching at once also copies the animation's reference. The morph range 1..3 then applies to
// the four morph targets, and the name lookup runs under the new reference, so it finds "blink".
TEST(ActorSelectAnimation, AtOnceTakesTheAnimationsReference) {
    ActorInScene fixture(10);
    auto& morphable = fixture.actor.MeshObjects().Add<TMorphableMeshObject>();
    for (int i = 0; i < 4; ++i) morphable.MorphTargetList.AddTarget();
    TActorAnimation& morph = fixture.AddAnimation("blink", 1, 3, TActorAnimationReference::aarMorph);
    // Place comes after the animation is added. It sets a skeleton range 6..9, which lies wholly
    // above the morph range.
    fixture.Place(6, 9, 7, aamLoop);
    fixture.actor.SelectAnimation(&morph, false);
    EXPECT_EQ(fixture.actor.Reference, TActorAnimationReference::aarMorph);
    EXPECT_EQ(fixture.actor.StartFrame(), 1);
    EXPECT_EQ(fixture.actor.EndFrame(), 3);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 1);
    EXPECT_EQ(fixture.actor.AnimationNameAtCurrentFrame(), "blink");
}

// A null animation and an unknown name, both selected at once, leave the frame, the range and the
// events untouched.
TEST(ActorSelectAnimation, AbsentAnimationDoesNothing) {
    ActorInScene fixture(10);
    fixture.Place(0, 5, 2, aamLoop);
    // The cast selects the pointer overload rather than the name overload.
    fixture.actor.SelectAnimation(static_cast<TActorAnimation*>(nullptr), false);
    fixture.actor.SelectAnimation("nothing", false);
    EXPECT_EQ(fixture.actor.CurrentFrame(), 2);
    EXPECT_EQ(fixture.actor.EndFrame(), 5);
    EXPECT_EQ(fixture.Events(), "");
}

// Both animations use the skeleton reference. Frame 2 lies in walkhm's 1..3, and frame 7 lies in
// no animation. Frame 0 lies in belmori's 0..0, but once Reference is morph it matches nothing, so
// the empty result comes from the reference alone.
TEST(ActorSelectAnimation, NameAtCurrentFrameLooksUnderTheCurrentReference) {
    ActorInScene fixture(10);
    fixture.AddAnimation("belmori", 0, 0);
    fixture.AddAnimation("walkhm", 1, 3);
    fixture.Place(0, 9, 2, aamNone);
    EXPECT_EQ(fixture.actor.AnimationNameAtCurrentFrame(), "walkhm");
    fixture.actor.SetCurrentFrame(7);
    EXPECT_EQ(fixture.actor.AnimationNameAtCurrentFrame(), "");
    fixture.actor.SetCurrentFrame(0);
    fixture.actor.Reference = TActorAnimationReference::aarMorph;
    EXPECT_EQ(fixture.actor.AnimationNameAtCurrentFrame(), "");
}

}  // namespace
}  // namespace kzmv
