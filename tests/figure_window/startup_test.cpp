// Start-up of the figure window: the state FormCreate leaves, the stored settings of the scene
// and the window, and the start-up failures (run in a copy of this program in a folder that
// lacks one bitmap).
#include <sys/wait.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {
namespace {

constexpr float DegreesPerRadian = 180.0f / 3.14159265f;

using StartupTest = FigureFormTest;

TEST_F(StartupTest, RunsEveryStepWithoutAnError) {
    EXPECT_TRUE(startupReports.empty()) << startupReports.front();
    EXPECT_EQ(form->HomeAnimationName, "walkhm");
    EXPECT_EQ(form->AnimationControler1->AnimationName(), "walkhm");
    EXPECT_EQ(form->Actor1->AnimationMode, TActorAnimationMode::aamNone);
    EXPECT_EQ(form->Cadencer1->SleepLength, 30);
    EXPECT_EQ(form->FaceBaseIndex, 5);
    EXPECT_EQ(form->FaceStripIndex, 1);
    EXPECT_EQ(form->MouseAnchorX, 0);
    EXPECT_EQ(form->MouseAnchorY, 0);
    // The folder of the executable became the current one.
    EXPECT_EQ(fs::current_path(), ExecutableFolder());
}

TEST_F(StartupTest, ActorHoldsTheFigureAndTheReferenceAnimation) {
    TSkeleton& skeleton = form->Actor1->Skeleton();
    EXPECT_EQ(skeleton.RootBoneList.CountBones() - 1, 27);
    EXPECT_EQ(skeleton.StoredFrames.Count(), 2);
    ASSERT_NE(skeleton.LookupBone(26), nullptr);
    EXPECT_EQ(skeleton.LookupBone(26)->Name, "neck_tt");

    const TActorAnimations& animations = form->Actor1->Animations();
    ASSERT_EQ(animations.Count(), 2);
    const struct {
        const char* name;
        int frame;
    } expected[] = {{"belmori", 0}, {"walkhm", 1}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(animations.Item(i).Name, expected[i].name);
        EXPECT_EQ(animations.Item(i).StartFrame(), expected[i].frame);
        EXPECT_EQ(animations.Item(i).EndFrame(), expected[i].frame);
        EXPECT_EQ(animations.Item(i).Reference(), TActorAnimationReference::aarSkeleton);
    }
    // The stored reference stays: no morph targets, so no frames to step through.
    EXPECT_EQ(form->Actor1->Reference, TActorAnimationReference::aarMorph);
    EXPECT_EQ(form->Actor1->CurrentFrame(), 0);
}

TEST_F(StartupTest, EachModelLoadReportsAFrameChange) {
    const std::vector<std::string> twice{"CurrentFrame = 0", "CurrentFrame = 0"};
    EXPECT_EQ(form->Label3AfterFrameChanges, twice);
    EXPECT_EQ(form->Label3->Caption(), "CurrentFrame = 0");
}

TEST_F(StartupTest, MaterialsFollowTheModelsTextureOrder) {
    const std::vector<std::string> expected{"bami102.bmp", "bami101.bmp", "bami106.bmp",
                                            "bami105.bmp", "bami103.bmp", "bami104.bmp"};
    std::vector<std::string> names;
    for (int i = 0; i < form->MaterialLibrary1->Materials.Count(); ++i) {
        names.push_back(form->MaterialLibrary1->Materials[i].Name());
    }
    EXPECT_EQ(names, expected);
}

TEST_F(StartupTest, CaptionStaysUntilTheFirstTimerTick) {
    EXPECT_EQ(form->Caption(), "FormKZMV507");
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_EQ(form->Timer1->Interval(), 1000);
}

TEST_F(StartupTest, HandlersOfTheHiddenControlsDidNotRunWhileSettingsWereApplied) {
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_FALSE(form->Actor1->OverlaySkeleton);
    EXPECT_EQ(form->Label2->Caption(), "Label2");
    EXPECT_EQ(form->Edit2->Text(), "Edit2");
    EXPECT_EQ(form->Edit3->Text(), "Edit2");
    EXPECT_EQ(form->Edit4->Text(), "Edit2");
}

TEST_F(StartupTest, CameraLensAtTheDesignViewSize) {
    // 50 mm x 2 x 96 dpi / (25.4 mm x 408 pixels); the view spans 1 x 377/408 units there.
    const float nearPlane = 9600.0f / (25.4f * 408.0f);
    EXPECT_NEAR(form->Camera1->NearPlane(408, 377), nearPlane, 1e-5f);
    EXPECT_NEAR(form->Camera1->NearPlane(408, 377), 0.926f, 0.0005f);
    const TFieldOfView view = form->Camera1->FieldOfView(408, 377);
    EXPECT_NEAR(view.Horizontal, 2 * std::atan(0.5f / nearPlane) * DegreesPerRadian, 0.01f);
    EXPECT_NEAR(view.Horizontal, 56.7f, 0.05f);
    EXPECT_NEAR(view.Vertical, 2 * std::atan(377.0f / 816.0f / nearPlane) * DegreesPerRadian, 0.01f);
    EXPECT_NEAR(view.Vertical, 53.0f, 0.05f);
    EXPECT_EQ(form->Camera1->TargetObject(), form->DummyCube1);
    EXPECT_EQ(form->SceneViewer1->Camera(), form->Camera1);
}

TEST_F(StartupTest, SceneObjectsInTheirDrawingOrder) {
    const TSceneObject* expected[] = {form->LightSource1, form->LightSource2, form->Actor1, form->DummyCube1,
                                      form->XYZGrid1,     form->HUDSprite1,   form->Camera1};
    const TSceneObject& objects = form->Scene1->Objects();
    ASSERT_EQ(objects.Count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(&objects.Child(i), expected[i]) << i;
    EXPECT_FALSE(form->XYZGrid1->Visible);
    EXPECT_EQ(form->LightSource1->Position.AsAffine().x, 100.0f);
    EXPECT_EQ(form->LightSource2->Position.AsAffine().x, -100.0f);
    EXPECT_EQ(form->Camera1->Position.AsAffine().y, 10.0f);
    EXPECT_EQ(form->Camera1->Position.AsAffine().z, 60.0f);
    EXPECT_EQ(form->HUDSprite1->Image().Width, 378);
    EXPECT_EQ(form->HUDSprite1->Image().Height, 128);
    EXPECT_EQ(form->Cadencer1->Scene(), form->Scene1.get());
    EXPECT_EQ(form->Actor1->MaterialLibrary(), form->MaterialLibrary1.get());
}

TEST_F(StartupTest, ActorStandsTheModelUpright) {
    // The model's z axis becomes scene +y, its y axis scene -z, its x axis stays x; scale 0.05.
    const TMat44 m = form->Actor1->AbsoluteMatrix();
    const float point[4] = {10, 20, 400, 1};
    float scene[3] = {};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) scene[column] += point[row] * m.m[row][column];
    }
    EXPECT_NEAR(scene[0], 0.5f, 1e-5f);
    EXPECT_NEAR(scene[1], 20.0f, 1e-5f);
    EXPECT_NEAR(scene[2], -1.0f, 1e-5f);
}

TEST_F(StartupTest, PanelsKeepTheirSizesWhenTheWindowIsResized) {
    form->Show();
    // The client area is the outer size less Windows' standard frame (4 pixels each side, a
    // 19-pixel caption), whatever frame this display draws: the design size leaves the view
    // 408 x 377.
    const struct {
        const char* name;
        int width, height;
        int clientWidth, clientHeight;
    } sizes[] = {{"design size", 523, 445, 515, 418}, {"larger", 800, 600, 792, 573}, {"smaller", 400, 300, 392, 273}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.name);
        form->SetBounds(237, 105, size.width, size.height);
        ASSERT_TRUE(WaitUntil([&] { return form->Panel1->Height() == form->ClientHeight() - 41; }));
        EXPECT_EQ(form->ClientWidth(), size.clientWidth);
        EXPECT_EQ(form->ClientHeight(), size.clientHeight);
        EXPECT_EQ(form->Width(), size.width);
        EXPECT_EQ(form->Height(), size.height);
        EXPECT_EQ(form->Panel1->Width(), 107);
        EXPECT_EQ(form->Panel1->Left(), form->ClientWidth() - 107);
        EXPECT_EQ(form->Panel1->Top(), 0);
        EXPECT_EQ(form->Panel2->Height(), 41);
        EXPECT_EQ(form->Panel2->Width(), form->ClientWidth());
        EXPECT_EQ(form->Panel2->Top(), form->ClientHeight() - 41);
        EXPECT_EQ(form->SceneViewerHost->Left(), 0);
        EXPECT_EQ(form->SceneViewerHost->Top(), 0);
        EXPECT_EQ(form->SceneViewerHost->Width(), form->ClientWidth() - 107);
        EXPECT_EQ(form->SceneViewerHost->Height(), form->ClientHeight() - 41);
    }
}

// ---- start-up failures -------------------------------------------------------------------
//
// Start-up reads its bitmaps from the executable's folder, so each failure runs a copy of
// this program in a folder that lacks one bitmap; the copy runs one of the DISABLED_ tests
// below, which check the state the failure leaves.

struct FailureCase {
    const char* name;
    const char* missingFile;
    const char* childTest;
};

const FailureCase FailureCases[] = {
    {"texture of the model missing", "bami101.bmp", "StartupFailureInCopy.DISABLED_MissingModelTexture"},
    {"face picture 5 missing", "bami103_5.bmp", "StartupFailureInCopy.DISABLED_MissingFacePicture5"},
};

TEST(StartupFailureTest, EachFailureIsCheckedInACopyOfTheProgram) {
    for (const FailureCase& c : FailureCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path copy = folder.Path() / "figure_copy";
        fs::copy_file("/proc/self/exe", copy);
        fs::permissions(copy, fs::perms::owner_all);
        for (const auto& entry : fs::directory_iterator(fs::path(KZMV_SOURCE_DIR) / "data")) {
            if (entry.path().filename() != c.missingFile)
                fs::copy_file(entry.path(), folder.Path() / entry.path().filename());
        }
        ASSERT_FALSE(fs::exists(folder.Path() / c.missingFile));

        const fs::path output = folder.Path() / "output.txt";
        // Started from another folder: the copy must still find its bitmaps beside itself.
        const std::string command = "cd / && '" + copy.string() +
                                    "' --gtest_also_run_disabled_tests --gtest_filter=" + c.childTest + " > '" +
                                    output.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(WIFEXITED(status)) << text.str();
        EXPECT_EQ(WEXITSTATUS(status), 0) << text.str();
        EXPECT_NE(text.str().find("[  PASSED  ] 1 test."), std::string::npos) << text.str();
    }
}

using StartupFailureInCopy = FigureFormTest;

TEST_F(StartupFailureInCopy, DISABLED_MissingModelTexture) {
    const std::vector<std::string> one{"Could not open file: bami101.bmp"};
    EXPECT_EQ(startupReports, one);
    // The load stopped at the second texture: steps 3 to 9 did not run.
    EXPECT_EQ(form->MaterialLibrary1->Materials.Count(), 2);
    EXPECT_EQ(form->Actor1->Animations().FindByName("walkhm"), nullptr);
    EXPECT_EQ(form->AnimationControler1->AnimationName(), "");
    EXPECT_EQ(form->Actor1->AnimationMode, TActorAnimationMode::aamLoop);
    EXPECT_EQ(form->HomeAnimationName, "");
    EXPECT_EQ(form->Cadencer1->SleepLength, -1);
    EXPECT_EQ(form->FaceBaseIndex, 0);
    EXPECT_EQ(form->FaceStripIndex, 0);
    EXPECT_TRUE(form->Image1->Picture().Empty());

    // The window goes on with what was read. The figure cannot bend, so joint commands and the
    // inspector's write leave the pose alone, without an error for each; the rest works.
    const TXyz rotation19 = Rotation(19);
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"joint motor", [&] { form->DispatchMessage(MotorCommandMessage, 2, 255); }},
        {"position motor", [&] { form->DispatchMessage(MotorCommandMessage, 16, 255); }},
        // Base 1 with strip still 0: nothing composed.
        {"face motor", [&] { form->DispatchMessage(MotorCommandMessage, 24, 0); }},
        {"inspector read", [&] { form->SpinEdit1->SetText("19"); }},
        {"inspector write", [&] { TApplication::Guard(form->Button1->OnClick); }},
        {"timer", [&] { form->Timer1->OnTimer(); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        Reports().clear();
        step();
        EXPECT_TRUE(Reports().empty()) << Reports().front();
    }
    EXPECT_EQ(Rotation(19).x, rotation19.x);
    EXPECT_EQ(Rotation(19).y, rotation19.y);
    EXPECT_EQ(Rotation(19).z, rotation19.z);
    EXPECT_EQ(form->Label2->Caption(), "rt_fr_root");
    EXPECT_EQ(form->Actor1->Position.X(), 256.0f);
    EXPECT_EQ(form->FaceBaseIndex, 1);
    EXPECT_EQ(form->Caption(), "0.0 FPS");
}

TEST_F(StartupFailureInCopy, DISABLED_MissingFacePicture5) {
    const std::string path = (ExecutableFolder() / "bami103_5.bmp").string();
    const std::vector<std::string> one{"Cannot open file \"" + path + "\". No such file or directory"};
    EXPECT_EQ(startupReports, one);
    EXPECT_EQ(form->Actor1->Animations().Count(), 2);
    EXPECT_EQ(form->Actor1->AnimationMode, TActorAnimationMode::aamNone);
    EXPECT_EQ(form->HomeAnimationName, "walkhm");
    EXPECT_EQ(form->Cadencer1->SleepLength, 30);
    EXPECT_EQ(form->FaceBaseIndex, 5);
    EXPECT_EQ(form->FaceStripIndex, 1);
    // The face keeps the texture read from "bami103.bmp" while the model loaded.
    const QImage original(QString::fromStdString((ExecutableFolder() / "bami103.bmp").string()));
    Face expected;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) At(expected, x, y) = original.pixel(x, y) & 0xFFFFFF;
    }
    EXPECT_TRUE(SameFace(TextureOf(*form), expected));

    // A face command that changes an index tries again, and fails the same way.
    form->DispatchMessage(MotorCommandMessage, 25, 144);
    EXPECT_EQ(form->FaceStripIndex, 2);
    EXPECT_EQ(Reports(), one);
}

}  // namespace
}  // namespace kzmv::figure_test
