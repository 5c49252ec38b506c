// Motor commands sent to the real program from outside, through the client library and the
// command-line client, checked on screenshots of its window. Each test starts its own program.
//
// Screen geometry at the window's design size (view 408 x 377 at the top-left): the camera
// at (0, 10, 60) looks at the origin with about 56.7 degrees across 408 pixels, so one scene
// unit at the figure's depth (about 60.8) spans about 204 / tan(28.35 deg) / 60.8 = 6.2 pixels.
// The figure faces the camera: its right arm is on the left of the picture.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/running_figure.h"

namespace kzmv::e2e {
namespace {

constexpr int ViewWidth = 408, ViewHeight = 377;
// The head, the face on its front and the banner over it.
constexpr int HeadBottom = 137;

using TCommands = std::vector<std::pair<std::int32_t, std::int32_t>>;

TCentroid FigureBelowBanner(const TScreenshot& shot) { return e2e::FigureBelowBanner(shot, ViewWidth, ViewHeight); }

class FigureWindowMotors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(figure_.Ready()) << figure_.StartProblem();
        start_ = figure_.Shot();
        ASSERT_EQ(start_.width, 515);
        ASSERT_EQ(start_.height, 418);
    }

    // Sends the commands and waits for a picture that differs from `before`.
    TScreenshot SendAndAwaitChange(const TCommands& commands, const TScreenshot& before) {
        EXPECT_TRUE(figure_.SendMotorCommands(commands));
        const auto changed = figure_.PollShots([&](const TScreenshot& s) { return s != before; }, 5s);
        EXPECT_TRUE(changed.accepted) << "the picture did not change";
        return changed.shot;
    }
    // Sends the commands and waits for exactly the picture `expected`.
    bool SendAndAwait(const TCommands& commands, const TScreenshot& expected) {
        EXPECT_TRUE(figure_.SendMotorCommands(commands));
        return figure_.PollShots([&](const TScreenshot& s) { return s == expected; }, 5s).accepted;
    }

    TRunningFigure figure_{KZMV_FIGURE_PROGRAM};
    TScreenshot start_;
};

TEST_F(FigureWindowMotors, PositionMotorShiftsTheFigureRight) {
    const TCentroid before = FigureBelowBanner(start_);
    ASSERT_GT(before.pixels, 5000);

    // Setting 137 puts the figure at x = 2 * (137 - 127) = 20: about 126 pixels to the right.
    const TScreenshot shifted = SendAndAwaitChange({{16, 137}}, start_);
    SavePng(shifted, ArtefactPath("motor16_137.png"));
    const TCentroid after = FigureBelowBanner(shifted);
    EXPECT_NEAR(after.x - before.x, 126, 15);
    EXPECT_NEAR(after.y, before.y, 3);
    EXPECT_NEAR(after.pixels, before.pixels, before.pixels / 20);

    // Setting 200 puts it at x = 146, far out of the view to the right.
    const TScreenshot gone = SendAndAwaitChange({{16, 200}}, shifted);
    EXPECT_EQ(FigureBelowBanner(gone).pixels, 0);

    // Setting 127 brings it back to x = 0, exactly where it started.
    EXPECT_TRUE(SendAndAwait({{16, 127}}, start_));
}

TEST_F(FigureWindowMotors, FaceMotorsChangeTheFace) {
    // Motor 24 at 0 chooses base picture 1; motor 25 at 0 strip picture 5.
    struct Case {
        const char* name;
        TCommands commands;
    };
    const Case cases[] = {{"base picture 1", {{24, 0}}}, {"strip picture 5", {{25, 0}}}};
    TScreenshot before = start_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TScreenshot after = SendAndAwaitChange(c.commands, before);
        EXPECT_GT(CountDifferences(before, after, 96, 0, 316, HeadBottom), 200) << "in the head";
        EXPECT_EQ(CountDifferences(before, after, 0, HeadBottom, ViewWidth, ViewHeight), 0) << "below the head";
        before = after;
    }
    SavePng(before, ArtefactPath("face_1_5.png"));
    // Setting 127 on both gives back pictures 5 and 1, the start-up face.
    EXPECT_TRUE(SendAndAwait({{24, 127}, {25, 127}}, start_));
}

TEST_F(FigureWindowMotors, ArmMotorsMoveTheRightArm) {
    // The right arm hangs out to the left of the body (x < 185 at the start); the commands
    // turn the shoulder root, the upper and the lower arm in turn.
    struct Case {
        const char* name;
        std::int32_t motor, setting;
    };
    const Case cases[] = {{"shoulder root", 2, 200}, {"upper arm", 1, 60}, {"lower arm", 0, 20}};
    TScreenshot before = start_;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TScreenshot after = SendAndAwaitChange({{c.motor, c.setting}}, before);
        SavePng(after, ArtefactPath(std::string("arm_motor") + std::to_string(c.motor) + ".png"));
        // Every changed pixel lies on the picture's left half, the right arm's side; none on
        // the left arm's side. The shoulder root's skin reaches across the neck: its shading
        // changes a level there, up to x = 229; elsewhere the depth test's rounding may turn a
        // pixel a level lighter or darker, which moves nothing.
        EXPECT_GT(CountDifferences(before, after, 0, 0, ViewWidth / 2, ViewHeight), 30);
        EXPECT_EQ(CountDifferences(before, after, ViewWidth / 2 + 30, 0, ViewWidth, ViewHeight, 2), 0);
        before = after;
    }
}

TEST_F(FigureWindowMotors, MotorsWithoutChannelChangeNothing) {
    // Sent through the command-line client, as a controlling script would.
    const std::string tool = std::string(KZMV_MOTOR_TOOL) + " --window " + std::to_string(figure_.Window());
    const int status = std::system((tool + " 4 200 22 0 23 255 26 200 -1 100 4 -7 22 100000").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Commands are handled in order: once the marker (figure to x = 20) shows, every command
    // before it has been handled. Back at x = 0 the picture must be the start picture again.
    SendAndAwaitChange({{16, 137}}, start_);
    EXPECT_TRUE(SendAndAwait({{16, 127}}, start_)) << "a command without channel changed the picture";
}

TEST_F(FigureWindowMotors, SurvivesOutOfRangeSettings) {
    // Face settings far out of range give indices outside 1..5 (5 - 160 and 10), which
    // compose nothing: after the marker's round trip the picture is the start picture.
    EXPECT_TRUE(figure_.SendMotorCommands({{24, -5000}, {25, 400}}));
    SendAndAwaitChange({{16, 137}}, start_);
    EXPECT_TRUE(SendAndAwait({{16, 127}}, start_)) << "a face index outside 1..5 changed the picture";

    // An upper body turned far past the range, a lower arm turned many times over.
    const TScreenshot bent = SendAndAwaitChange({{3, 100000}, {0, -70000}}, start_);
    SavePng(bent, ArtefactPath("out_of_range.png"));
    EXPECT_TRUE(figure_.StillRunning());
    EXPECT_EQ(figure_.OtherShownWindows(), 0) << "a message box appeared";

    // Still responsive: a later command takes effect.
    const TCentroid before = FigureBelowBanner(bent);
    const TCentroid after = FigureBelowBanner(SendAndAwaitChange({{16, 137}}, bent));
    EXPECT_NEAR(after.x - before.x, 126, 25);
    EXPECT_TRUE(figure_.StillRunning());
}

}  // namespace
}  // namespace kzmv::e2e
