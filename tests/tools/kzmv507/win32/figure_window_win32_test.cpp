// The Windows program end to end: kzmv507.exe runs as its own process on the desktop, and
// controlling programs written for Windows pose it. The sender tool knows only the window class
// and the message number; kzmv507-motor.exe is the project's command-line client. Changes are
// checked on screenshots of the window, as on Linux. Each test starts its own program.
//
// The view is the client area less the panels (107 pixels on the right, 41 at the bottom). The
// camera's lens (50 mm at 96 dots per inch) shows one scene unit at depth d as
// 50 x 2 x 96 / 25.4 / d pixels whatever the view's size: 6.2 at the figure's depth of about
// 60.8. The figure faces the camera, its right arm on the left of the picture.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/tools/kzmv507/win32/running_figure_win32.h"

namespace kzmv::e2e {
namespace {

constexpr int RightPanelWidth = 107, BottomPanelHeight = 41;
// The head, the face on its front and the banner over it.
constexpr int HeadBottom = 150;

class FigureWindowWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(figure_.Ready()) << figure_.StartProblem();
        start_ = figure_.Shot();
        viewWidth_ = start_.width - RightPanelWidth;
        viewHeight_ = start_.height - BottomPanelHeight;
        ASSERT_GT(viewWidth_, 300);
        ASSERT_GT(viewHeight_, 300);
    }

    TCentroid FigureBelowBanner(const TScreenshot& shot) const {
        return e2e::FigureBelowBanner(shot, viewWidth_, viewHeight_);
    }
    // Pixels at the figure's depth for one scene unit across.
    static double PixelsPerUnit() { return 50 * 2 * 96 / 25.4 / 60.8; }

    // Runs the sender tool with `arguments`; its exit code, its output in `output`.
    static int Sender(const std::vector<std::string>& arguments, std::string* output = nullptr) {
        return RunProgram(KZMV_SENDER_TOOL, arguments, output);
    }
    // A changed picture, seen alike on two shots in a row, so that a frame still being shown is
    // not taken for the new one.
    TScreenshot AwaitChange(const TScreenshot& before) const {
        TScreenshot previous;
        const auto changed = figure_.PollShots([&](const TScreenshot& s) {
            const bool settled = s != before && s == previous;
            previous = s;
            return settled;
        });
        EXPECT_TRUE(changed.accepted) << "the picture did not change";
        return changed.shot;
    }
    bool AwaitPicture(const TScreenshot& expected) const {
        return figure_.PollShots([&](const TScreenshot& s) { return s == expected; }).accepted;
    }

    TRunningFigure figure_{KZMV_FIGURE_PROGRAM};
    TScreenshot start_;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
};

TEST_F(FigureWindowWin32, ItsViewHasTheDesignSize) {
    // 523 x 445 outside less the standard frame is a client area of 515 x 418; the panels leave
    // 408 x 377, as on Linux with or without a window manager.
    EXPECT_EQ(start_.width, 515);
    EXPECT_EQ(start_.height, 418);
    EXPECT_EQ(viewWidth_, 408);
    EXPECT_EQ(viewHeight_, 377);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(figure_.Window(), &outer));
    EXPECT_EQ(outer.right - outer.left, 523);
    EXPECT_EQ(outer.bottom - outer.top, 445);
}

TEST_F(FigureWindowWin32, ShowsTheFigureWithBannerAndPanels) {
    int yellow = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < viewWidth_; ++x) yellow += IsBannerYellow(start_.At(x, y)) ? 1 : 0;
    EXPECT_GT(yellow, 500) << "the banner";
    EXPECT_GT(FigureBelowBanner(start_).pixels, 4000) << "the figure";
    EXPECT_TRUE(IsPanelGrey(start_.At(start_.width - 5, start_.height / 2))) << "the right panel";
    EXPECT_TRUE(IsPanelGrey(start_.At(5, start_.height - 5))) << "the bottom panel";
    // The caption shows the frame rate once a second.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (figure_.Caption().find(" FPS") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        Sleep(50);
    EXPECT_NE(figure_.Caption().find(" FPS"), std::string::npos) << figure_.Caption();
}

TEST_F(FigureWindowWin32, PostedPositionCommandShiftsTheFigure) {
    const TCentroid before = FigureBelowBanner(start_);
    ASSERT_GT(before.pixels, 4000);
    // Setting 137 puts the figure at x = 20 scene units, to the right.
    ASSERT_EQ(Sender({"post", "16", "137"}), 0);
    const TCentroid after = FigureBelowBanner(AwaitChange(start_));
    EXPECT_NEAR(after.x - before.x, 20 * PixelsPerUnit(), 15);
    EXPECT_NEAR(after.y, before.y, 3);
    // Setting 127 brings it back exactly where it started.
    ASSERT_EQ(Sender({"post", "16", "127"}), 0);
    EXPECT_TRUE(AwaitPicture(start_));
}

TEST_F(FigureWindowWin32, PostedJointCommandMovesTheRightArm) {
    // Until the first joint command the meshes are drawn as read; that command deforms all of
    // them from the skeleton, which leaves a pixel or two of the head's shading one level
    // apart. So the arm is moved once before the picture the second command is compared with.
    ASSERT_EQ(Sender({"post", "2", "100"}), 0);
    const TScreenshot before = AwaitChange(start_);
    ASSERT_EQ(Sender({"post", "2", "200"}), 0);
    const TScreenshot after = AwaitChange(before);
    // The right arm is on the picture's left half; nothing changes on the left arm's side.
    EXPECT_GT(CountDifferences(before, after, 0, 0, viewWidth_ / 2, viewHeight_), 30);
    EXPECT_EQ(CountDifferences(before, after, viewWidth_ / 2 + 25, 0, viewWidth_, viewHeight_), 0);
}

TEST_F(FigureWindowWin32, PostedFaceCommandsChangeOnlyTheHead) {
    // Motor 24 at 0 chooses base picture 1, motor 25 at 0 strip picture 5.
    ASSERT_EQ(Sender({"post", "24", "0", "25", "0"}), 0);
    const TScreenshot after = AwaitChange(start_);
    EXPECT_GT(CountDifferences(start_, after, 0, 0, viewWidth_, HeadBottom), 200) << "in the head";
    EXPECT_EQ(CountDifferences(start_, after, 0, HeadBottom, viewWidth_, viewHeight_), 0) << "below the head";
    // Setting 127 on both gives back the start-up face.
    ASSERT_EQ(Sender({"post", "24", "127", "25", "127"}), 0);
    EXPECT_TRUE(AwaitPicture(start_));
}

TEST_F(FigureWindowWin32, SentCommandReturnsZeroOnceHandled) {
    std::string output;
    ASSERT_EQ(Sender({"send", "16", "137"}, &output), 0);
    EXPECT_EQ(output, "0\n");
    const TCentroid before = FigureBelowBanner(start_);
    const TCentroid after = FigureBelowBanner(AwaitChange(start_));
    EXPECT_NEAR(after.x - before.x, 20 * PixelsPerUnit(), 15);
}

TEST_F(FigureWindowWin32, MotorToolPosesTheFigure) {
    // The project's client: finds the window by its class and posts the commands in order.
    ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--wait", "5", "24", "0", "16", "137"}), 0);
    const TCentroid before = FigureBelowBanner(start_);
    const auto moved = figure_.PollShots(
        [&](const TScreenshot& s) { return std::abs(FigureBelowBanner(s).x - before.x - 20 * PixelsPerUnit()) < 15; });
    EXPECT_TRUE(moved.accepted) << "the figure did not move right";
    // Position and face at 127 are the start-up ones (a joint's 127 is its middle, not its start).
    ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"24", "127", "16", "127"}), 0);
    EXPECT_TRUE(AwaitPicture(start_));
}

TEST_F(FigureWindowWin32, MotorToolReadsWhatTheWindowReceived) {
    // --sync waits until the window has handled the commands, as its published count tells.
    ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--sync", "2", "200", "24", "0"}), 0);
    std::string state;
    ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--get"}, &state), 0);
    EXPECT_NE(state.find(": 2 motor messages handled\n"), std::string::npos) << state;
    EXPECT_NE(state.find("\n2 200 "), std::string::npos) << state;
    EXPECT_NE(state.find("\n24 0 "), std::string::npos) << state;
    EXPECT_NE(state.find("\n# 16 not set"), std::string::npos) << state;
    // The sender tool's message counts as well.
    ASSERT_EQ(Sender({"send", "16", "137"}), 0);
    ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--get"}, &state), 0);
    EXPECT_NE(state.find(": 3 motor messages handled\n"), std::string::npos) << state;
    EXPECT_NE(state.find("\n16 137 "), std::string::npos) << state;
    // Its caption shows the frame rate from the first timer tick on, a second after the start
    // on an idle machine and later on a busy one.
    std::string windows;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        windows.clear();
        ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--list-windows"}, &windows), 0);
    } while (windows.find(" FPS\"") == std::string::npos && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(std::count(windows.begin(), windows.end(), '\n'), 1) << windows;
    EXPECT_NE(windows.find(" FPS\""), std::string::npos) << "its caption: " << windows;
}

TEST_F(FigureWindowWin32, MotorToolPlaysAMotion) {
    // The shipped nod: seven keys over 1.8 s, ending with the head straight ahead.
    // --sync then waits until the window has handled all its commands, --get reads them.
    const auto started = std::chrono::steady_clock::now();
    std::string state;
    ASSERT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--play", KZMV_NOD_MOTION, "--sync", "--get"}, &state), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1800)) << "played too fast";
    EXPECT_NE(state.find("\n12 127 "), std::string::npos) << state;
    EXPECT_NE(state.find("\n11 127 "), std::string::npos) << state;
    EXPECT_EQ(state.find(": 0 motor messages handled\n"), std::string::npos) << state;
}

// Windows' own OpenGL 1.1 has no framebuffer objects; the view then draws into a bitmap. The
// switch makes the program draw so under Wine, where both ways can be compared.
TEST(FigureWindowWin32Drawing, WithOpenGl11AloneTheWindowShowsTheSamePicture) {
    TScreenshot usual, bitmapDrawn;
    {
        TRunningFigure figure(KZMV_FIGURE_PROGRAM);
        ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
        usual = figure.Shot();
    }
    {
        TRunningFigure figure(KZMV_FIGURE_PROGRAM, {"KZMV507_OPENGL_1_1=1"});
        ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
        bitmapDrawn = figure.Shot();
    }
    ASSERT_EQ(bitmapDrawn.width, usual.width);
    ASSERT_EQ(bitmapDrawn.height, usual.height);
    EXPECT_GT(FigureBelowBanner(bitmapDrawn, 408, 377).pixels, 4000) << "the figure";
    // The same shapes everywhere: Mesa under Wine rounds a few shaded colours differently when
    // drawing into a bitmap (about 230 pixels by a level or two, a handful by up to 12).
    int differing = 0, largest = 0;
    for (std::size_t i = 0; i < usual.pixels.size(); ++i) {
        const TRgb a = usual.pixels[i], b = bitmapDrawn.pixels[i];
        const int difference = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        differing += difference > 0 ? 1 : 0;
        largest = std::max(largest, difference);
    }
    EXPECT_LT(differing, int(usual.pixels.size() / 200));
    EXPECT_LE(largest, 24);
}

TEST(FigureWindowWin32Tools, MotorToolHelpAndBadArguments) {
    std::string output;
    EXPECT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--help"}, &output), 0);
    EXPECT_NE(output.find("--wait"), std::string::npos);
    EXPECT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"2"}), 2) << "an odd number of values";
    // No figure window on the desktop.
    EXPECT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"--get"}), 4);
    EXPECT_EQ(RunProgram(KZMV_MOTOR_TOOL, {"2", "200"}), 4);
}

}  // namespace
}  // namespace kzmv::e2e
