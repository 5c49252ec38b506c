// The view controls and diagnostics: orbiting by dragging, the frame rate in the caption, the
// clock's repaints, the hidden inspector and the actor's event handlers.
#include <cmath>
#include <cstdio>
#include <regex>

#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Radians = Pi / 180;
// The camera starts at (0, 10, 60) looking at the origin.
const double StartDistance = std::sqrt(10.0 * 10.0 + 60.0 * 60.0);  // 60.8276...
const double StartPitch = std::atan2(60.0, 10.0);                   // from straight above

// Where the camera stands after orbiting to `pitch` from the up axis, turned by `turn` about
// it (counter-clockwise seen from above), at the start distance.
TXyz OnSphere(double pitch, double turn) {
    const double horizontal = StartDistance * std::sin(pitch);
    return {float(horizontal * std::sin(turn)), float(StartDistance * std::cos(pitch)),
            float(horizontal * std::cos(turn))};
}

struct MouseStep {
    bool down;  // a press, else a move
    TShiftState shift;
    int x, y;
};

struct OrbitCase {
    const char* name;
    std::vector<MouseStep> steps;
    TXyz position;
    int anchorX, anchorY;
};

using F = TShiftFlag;

const std::vector<OrbitCase>& OrbitCases() {
    static const std::vector<OrbitCase> cases{
        {"10 pixels left turns 10 degrees towards +x",
         {{true, {F::ssLeft}, 100, 100}, {false, {F::ssLeft}, 90, 100}},
         OnSphere(StartPitch, 10 * Radians),
         90,
         100},
        {"10 pixels right turns towards -x",
         {{true, {F::ssLeft}, 100, 100}, {false, {F::ssLeft}, 110, 100}},
         OnSphere(StartPitch, -10 * Radians),
         110,
         100},
        {"10 pixels up pitches away from the top",
         {{true, {F::ssLeft}, 100, 100}, {false, {F::ssLeft}, 100, 90}},
         OnSphere(StartPitch + 10 * Radians, 0),
         100,
         90},
        {"two steps add up",
         {{true, {F::ssLeft}, 100, 100}, {false, {F::ssLeft}, 95, 100}, {false, {F::ssLeft}, 90, 100}},
         OnSphere(StartPitch, 10 * Radians),
         90,
         100},
        {"far downwards stops 0.025 rad from straight above",
         {{true, {F::ssLeft}, 100, 100}, {false, {F::ssLeft}, 100, 400}},
         OnSphere(0.025, 0),
         100,
         400},
        {"far upwards stops 0.025 rad from straight below",
         {{true, {F::ssRight}, 100, 100}, {false, {F::ssRight}, 100, -300}},
         OnSphere(Pi - 0.025, 0),
         100,
         -300},
        {"a bare move changes nothing, not even the anchor",
         {{true, {F::ssLeft}, 100, 100}, {false, {}, 50, 40}},
         OnSphere(StartPitch, 0),
         100,
         100},
        {"shift alone orbits from the last anchor",
         {{true, {F::ssLeft}, 100, 100}, {false, {}, 50, 40}, {false, {F::ssShift}, 90, 100}},
         OnSphere(StartPitch, 10 * Radians),
         90,
         100},
        {"a press only moves the anchor", {{true, {F::ssMiddle}, 7, 9}}, OnSphere(StartPitch, 0), 7, 9},
    };
    return cases;
}

using ViewControlsTest = FigureFormTest;

TEST_F(ViewControlsTest, DraggingOrbitsTheCameraAroundTheFigure) {
    for (const OrbitCase& c : OrbitCases()) {
        SCOPED_TRACE(c.name);
        form->Camera1->Position.SetPoint(0, 10, 60);
        for (const MouseStep& step : c.steps) {
            if (step.down) {
                form->SceneViewerHost->OnMouseDown(TMouseButton::mbLeft, step.shift, step.x, step.y);
            } else {
                form->SceneViewerHost->OnMouseMove(step.shift, step.x, step.y);
            }
        }
        const TXyz p = form->Camera1->Position.AsAffine();
        EXPECT_NEAR(p.x, c.position.x, 2e-3);
        EXPECT_NEAR(p.y, c.position.y, 2e-3);
        EXPECT_NEAR(p.z, c.position.z, 2e-3);
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 60.83, 0.005);
        EXPECT_EQ(form->MouseAnchorX, c.anchorX);
        EXPECT_EQ(form->MouseAnchorY, c.anchorY);
    }
    // Orbiting never touches the camera's own axes: it keeps aiming at its target.
    EXPECT_EQ(form->Camera1->Up.AsAffine().y, 1.0f);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ViewControlsTest, CaptionShowsZeroWhenNoFrameWasDrawn) {
    form->Timer1->OnTimer();
    EXPECT_EQ(form->Caption(), "0.0 FPS");
}

TEST_F(ViewControlsTest, CaptionShowsTheRateMeasuredSinceTheLastTick) {
    form->Show();
    ASSERT_TRUE(WaitUntil([&] { return form->SceneViewer1->MeasuredFramesPerSecond() > 0; }));
    // The same as the viewer measured, with one decimal; nothing is drawn in between.
    const double rate = form->SceneViewer1->MeasuredFramesPerSecond();
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.1f FPS", rate);
    form->Timer1->OnTimer();
    EXPECT_EQ(form->Caption(), expected);
    // The tick restarted the count: with no frame since, the next tick shows zero.
    form->Timer1->OnTimer();
    EXPECT_EQ(form->Caption(), "0.0 FPS");
}

TEST_F(ViewControlsTest, TimerReplacesTheCaptionEverySecond) {
    form->Show();
    EXPECT_EQ(form->Caption(), "FormKZMV507");
    ASSERT_TRUE(WaitUntil([&] { return form->Caption() != "FormKZMV507"; }, 5.0));
    EXPECT_TRUE(std::regex_match(form->Caption(), std::regex("[0-9]+\\.[0-9] FPS"))) << form->Caption();
}

TEST_F(ViewControlsTest, ClockStepsKeepRepaintingTheView) {
    form->Timer1->SetEnabled(false);
    form->Show();
    ASSERT_TRUE(WaitUntil([&] { return form->SceneViewer1->MeasuredFramesPerSecond() > 0; }));
    // Nothing but the clock's progress asks for repaints now.
    form->SceneViewer1->RestartFrameCounter();
    EXPECT_TRUE(WaitUntil([&] { return form->SceneViewer1->MeasuredFramesPerSecond() > 0; }, 5.0));
    // Each step sleeps 30 ms first: at most about 33 frames a second (with some slack for the
    // first frame's measurement starting inside a step).
    form->SceneViewer1->RestartFrameCounter();
    WaitUntil([] { return false; }, 1.0);
    EXPECT_LT(form->SceneViewer1->MeasuredFramesPerSecond(), 40.0);
}

// ---- the hidden inspector -----------------------------------------------------------------

struct ReadCase {
    const char* name;
    const char* text;
    const char* label;
    const char* x;
    const char* y;
    const char* z;
};

// The rotations of the model's reference frame: bone 19 (0, 0.000002, 1.570796), bone 0
// (1.570796, 0, 0), bone 14 (1.570796, -1.570796, 0), bone 8 (0, -0.000001, -1.570796).
const ReadCase ReadCases[] = {
    {"bone 19", "19", "rt_fr_root", "0.00", "0.00", "1.57"},
    {"bone 0", "0", "human02", "1.57", "0.00", "0.00"},
    {"bone 14, negative", "14", "up_body", "1.57", "-1.57", "0.00"},
    {"tiny negative shows no minus", "8", "rt_bk_root", "0.00", "0.00", "-1.57"},
    {"not a number reads as 0", "abc", "human02", "1.57", "0.00", "0.00"},
    // No bone and no rotation entry: the name is emptied, the fields keep their texts.
    {"no bone 99", "99", "", "Edit2", "Edit2", "Edit2"},
    {"negative", "-3", "", "Edit2", "Edit2", "Edit2"},
    {"empty text does nothing", "", "Label2", "Edit2", "Edit2", "Edit2"},
};

TEST_F(ViewControlsTest, InspectorShowsTheRotationOfTheChosenBone) {
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(c.name);
        form->Label2->SetCaption("Label2");
        for (TEdit* edit : {form->Edit2.get(), form->Edit3.get(), form->Edit4.get()}) edit->SetText("Edit2");
        form->SpinEdit1->SetText(c.text);  // the change handler runs
        EXPECT_EQ(form->Label2->Caption(), c.label);
        EXPECT_EQ(form->Edit2->Text(), c.x);
        EXPECT_EQ(form->Edit3->Text(), c.y);
        EXPECT_EQ(form->Edit4->Text(), c.z);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ViewControlsTest, InspectorWritesTheThreeRotationsAndDeforms) {
    form->SpinEdit1->SetText("19");
    form->Edit2->SetText("0.5");
    form->Edit3->SetText("-1.25");
    form->Edit4->SetText(" 2 ");
    const TMeshObject& mesh = form->Actor1->MeshObjects()[0];
    std::vector<TXyz> before;
    for (int i = 0; i < mesh.VertexPositions.Count(); ++i) before.push_back(mesh.VertexPositions.ItemAt(i));

    ClickButton1();
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Rotation(19).x, 0.5f);
    EXPECT_EQ(Rotation(19).y, -1.25f);
    EXPECT_EQ(Rotation(19).z, 2.0f);
    int moved = 0;
    for (int i = 0; i < mesh.VertexPositions.Count(); ++i) {
        moved += mesh.VertexPositions.ItemAt(i).x != before[std::size_t(i)].x;
    }
    EXPECT_GT(moved, 0);
    // Read back: the text changes to empty (which reads nothing) and back.
    form->SpinEdit1->SetText("");
    form->SpinEdit1->SetText("19");
    EXPECT_EQ(form->Edit2->Text(), "0.50");
    EXPECT_EQ(form->Edit3->Text(), "-1.25");
    EXPECT_EQ(form->Edit4->Text(), "2.00");
}

struct WriteFailureCase {
    const char* name;
    const char* bone;
    const char* x;
    const char* y;
    const char* z;
    const char* report;  // nullptr: silently nothing
};

const WriteFailureCase WriteFailureCases[] = {
    {"bad y", "19", "0.5", "abc", "1", "'abc' is not a valid floating point value"},
    {"bad x", "19", "x1", "0.5", "1", "'x1' is not a valid floating point value"},
    {"empty z", "19", "1", "2", "", "'' is not a valid floating point value"},
    {"no rotation entry 99", "99", "1", "2", "3", nullptr},
    {"negative entry", "-3", "1", "2", "3", nullptr},
    {"far beyond", "2147483647", "1", "2", "3", nullptr},
};

TEST_F(ViewControlsTest, InspectorStoresNothingForABadNumberOrAMissingEntry) {
    std::vector<TXyz> before;
    for (int i = 0; i < ActiveFrame().RotationList.Count(); ++i) before.push_back(Rotation(i));
    for (const WriteFailureCase& c : WriteFailureCases) {
        SCOPED_TRACE(c.name);
        Reports().clear();
        form->SpinEdit1->SetText(c.bone);
        form->Edit2->SetText(c.x);
        form->Edit3->SetText(c.y);
        form->Edit4->SetText(c.z);
        ClickButton1();
        if (c.report != nullptr) {
            EXPECT_EQ(Reports(), std::vector<std::string>{c.report});
        } else {
            EXPECT_TRUE(Reports().empty());
        }
        ASSERT_EQ(ActiveFrame().RotationList.Count(), int(before.size()));
        for (int i = 0; i < int(before.size()); ++i) {
            EXPECT_EQ(Rotation(i).x, before[std::size_t(i)].x) << i;
            EXPECT_EQ(Rotation(i).y, before[std::size_t(i)].y) << i;
            EXPECT_EQ(Rotation(i).z, before[std::size_t(i)].z) << i;
        }
    }
}

// ---- actor events and the skeleton check box ------------------------------------------------

TEST_F(ViewControlsTest, CheckBoxTurnsTheBoneOverlay) {
    const struct { bool checked; } steps[] = {{false}, {true}, {false}};
    for (const auto& step : steps) {
        form->CheckBox1->SetChecked(step.checked);
        EXPECT_EQ(form->Actor1->OverlaySkeleton, step.checked);
    }
}

TEST_F(ViewControlsTest, FrameChangeWritesTheCurrentFrame) {
    form->Label3->SetCaption("Label3");
    form->Actor1->OnFrameChanged(*form->Actor1);
    EXPECT_EQ(form->Label3->Caption(), "CurrentFrame = 0");
}

TEST_F(ViewControlsTest, EndFrameQueuesTheHomeAnimation) {
    // Under the morph reference no animation covers frame 0, so the name differs from "walkhm".
    EXPECT_EQ(form->Actor1->AnimationNameAtCurrentFrame(), "");
    EXPECT_EQ(form->Actor1->QueuedAnimation, nullptr);
    form->Actor1->OnEndFrameReached(*form->Actor1);
    ASSERT_NE(form->Actor1->QueuedAnimation, nullptr);
    EXPECT_EQ(form->Actor1->QueuedAnimation, form->Actor1->Animations().FindByName("walkhm"));
}

TEST_F(ViewControlsTest, EndFrameOnTheHomeAnimationDoesNothing) {
    // Under the skeleton reference frame 1 is covered by "walkhm" itself.
    form->Actor1->Reference = TActorAnimationReference::aarSkeleton;
    form->Actor1->SetEndFrame(1);
    form->Actor1->SetCurrentFrame(1);
    ASSERT_EQ(form->Actor1->AnimationNameAtCurrentFrame(), "walkhm");
    form->Actor1->OnEndFrameReached(*form->Actor1);
    EXPECT_EQ(form->Actor1->QueuedAnimation, nullptr);
}

}  // namespace
}  // namespace kzmv::figure_test
