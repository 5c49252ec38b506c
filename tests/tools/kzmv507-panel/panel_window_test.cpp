// The panel in this process against the real figure program: it waits for the window, follows
// what the window receives from other programs, sends as its sliders move and its buttons are
// pressed, keeps and reloads poses, writes and plays motions through its editor, and finds the
// window again after it was closed and opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QSlider>
#include <QSpinBox>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "client/kzmv507_client.h"
#include "motion_files/motion_format.h"
#include "tests/support/running_figure.h"
#include "tests/tools/kzmv507-panel/panel_test_application.h"
#include "tools/kzmv507-panel/motion_editor_view.h"
#include "tools/kzmv507-panel/panel_window.h"

namespace kzmv {
namespace {

using namespace std::chrono_literals;

using panel_test::WaitUntil;

// The panel is built before any figure runs, so it starts out waiting. observer_ is a separate
// client that reads what the window received. StartFigure gives the program 30 s to start, then
// waits until the panel follows the same window as observer_.
class PanelWindow : public ::testing::Test {
protected:
    void StartFigure() {
        figure_ = std::make_unique<e2e::TRunningFigure>(KZMV_FIGURE_PROGRAM, 30s);
        ASSERT_TRUE(figure_->Ready()) << figure_->StartProblem();
        ASSERT_TRUE(observer_.UseWindow(figure_->Window()));
        ASSERT_TRUE(WaitUntil([&] { return panel_.FollowedWindow() == figure_->Window(); }));
    }
    // What the figure window has received, as another program reads it.
    std::optional<kzmv507::MotorState> WindowState() { return observer_.GetMotorState(); }
    // This polls the window's state through WaitUntil. It returns false if the motor has not
    // reached the setting within the 20 s limit.
    bool WaitForWindowSetting(int motor, std::int32_t setting) {
        return WaitUntil([&] {
            const auto state = WindowState();
            return state && state->Settings[std::size_t(motor)] == setting;
        });
    }

    TMotorPanel panel_{"", 0};
    kzmv507::FigureClient observer_;
    std::unique_ptr<e2e::TRunningFigure> figure_;
};

TEST_F(PanelWindow, WaitsForTheWindowThenFollowsCommandsFromOtherPrograms) {
    EXPECT_EQ(panel_.FollowedWindow(), 0u);
    EXPECT_TRUE(panel_.StatusText().startsWith("Waiting for the figure window")) << panel_.StatusText().toStdString();
    StartFigure();
    // Before any command the rows show the start-up settings, with "-" for nothing received.
    EXPECT_TRUE(panel_.StatusText().startsWith("Following figure window")) << panel_.StatusText().toStdString();
    // Before any command the rows show the start-up settings and nothing received.
    EXPECT_EQ(panel_.Slider(1)->value(), 0);
    EXPECT_EQ(panel_.Slider(2)->value(), 127);
    EXPECT_EQ(panel_.ReceivedText(2), "-");

    kzmv507::FigureClient other;
    ASSERT_TRUE(other.UseWindow(figure_->Window()));
    // Commands from another client must reach the panel's slider, number box and received column.
    // Motor 3 received nothing, so it still shows "-".
    other.SendMotorCommand(2, 200);
    other.SendMotorCommand(24, 60);
    ASSERT_TRUE(other.Sync());
    EXPECT_TRUE(WaitUntil([&] { return panel_.Slider(2)->value() == 200 && panel_.Slider(24)->value() == 60; }));
    EXPECT_EQ(panel_.Box(2)->value(), 200);
    EXPECT_EQ(panel_.ReceivedText(2), "200");
    EXPECT_EQ(panel_.ReceivedText(3), "-");
}

TEST_F(PanelWindow, ADragSendsPacedCommandsAndEndsOnItsLastValue) {
    StartFigure();
    const std::uint32_t before = WindowState()->Handled;
    QSlider& slider = *panel_.Slider(0);
    // Holding the slider down makes the setValue calls below a drag, which the panel paces. Only
    // between 1 and 10 of the 128 values are handled, and the last, 255, must arrive.
    slider.setSliderDown(true);
    for (int value = 128; value <= 255; ++value) slider.setValue(value);  // far faster than the frame rate
    slider.setSliderDown(false);
    ASSERT_TRUE(WaitForWindowSetting(0, 255));
    const std::uint32_t handled = WindowState()->Handled - before;
    EXPECT_GE(handled, 1u);
    EXPECT_LE(handled, 10u) << "of 128 values";

    // The keyboard moves a slider too, one step a key.
    slider.setFocus();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // One Left key press moves the slider one step, from 255 to 254, and sends it.
    QApplication::sendEvent(&slider, &left);
    EXPECT_EQ(slider.value(), 254);
    EXPECT_TRUE(WaitForWindowSetting(0, 254));
    // And the number box.
    panel_.Box(11)->setValue(40);
    EXPECT_TRUE(WaitForWindowSetting(11, 40));
    EXPECT_EQ(panel_.Slider(11)->value(), 40);
}

TEST_F(PanelWindow, ButtonsSendWholePoses) {
    StartFigure();
    // Every motor with a bone in MotorMap gets 127, and the others stay not set. The test waits
    // for motor 21 as a sign that the pose has arrived.
    panel_.JointsToCentre();
    ASSERT_TRUE(WaitForWindowSetting(21, 127));
    auto state = WindowState();
    for (int motor = 0; motor < MotorMapSize; ++motor) {
        const bool joint = MotorMap[std::size_t(motor)].Bone >= 0;
        EXPECT_EQ(state->Settings[std::size_t(motor)], joint ? 127 : kzmv507::MotorSettingNotSet) << motor;
    }
    panel_.StartUpPose();
    ASSERT_TRUE(WaitForWindowSetting(25, 127));
    state = WindowState();
    EXPECT_EQ(state->Settings[1], 0);
    EXPECT_EQ(state->Settings[9], 0);
    EXPECT_EQ(state->Settings[16], 127);
    EXPECT_EQ(state->Settings[4], kzmv507::MotorSettingNotSet) << "no channel, nothing sent";

    panel_.Slider(7)->setValue(30);
    ASSERT_TRUE(WaitForWindowSetting(7, 30));
    const std::uint32_t before = WindowState()->Handled;
    // SendAll sends one command for each motor with a channel. The Handled counter must grow by
    // exactly 23.
    panel_.SendAll();
    ASSERT_TRUE(WaitUntil([&] { return WindowState()->Handled == before + 23; })) << "23 motors with a channel";
    EXPECT_EQ(WindowState()->Settings[7], 30);

    panel_.CopyCommandLine();
    // The clipboard must hold the same line that PoseCommandLine gives for the panel's pose.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), PoseCommandLine(panel_.PanelPose()));
}

TEST_F(PanelWindow, SavesAndLoadsPoses) {
    StartFigure();
    const QString path = QString::fromStdString(::testing::TempDir() + "panel_pose.txt");
    panel_.Slider(3)->setValue(170);
    panel_.Slider(12)->setValue(90);
    QString problem;
    ASSERT_TRUE(panel_.SavePose(path, problem)) << problem.toStdString();
    const TPose saved = panel_.PanelPose();
    panel_.StartUpPose();
    ASSERT_TRUE(WaitForWindowSetting(3, 127));
    // Loading the saved file restores the panel pose and sends it, so motors 3 and 12 return to
    // 170 and 90.
    ASSERT_TRUE(panel_.LoadPose(path, problem)) << problem.toStdString();
    EXPECT_EQ(panel_.PanelPose(), saved);
    EXPECT_TRUE(WaitForWindowSetting(3, 170));
    EXPECT_TRUE(WaitForWindowSetting(12, 90));

    std::FILE* bad = std::fopen(path.toStdString().c_str(), "w");
    std::fputs("3 100\n4 20\n", bad);
    std::fclose(bad);
    // A faulty or unreadable file makes LoadPose return false, with the reason in problem.
    EXPECT_FALSE(panel_.LoadPose(path, problem));
    EXPECT_TRUE(problem.endsWith("line 2: motor 4 has no channel")) << problem.toStdString();
    EXPECT_FALSE(panel_.LoadPose(path + ".missing", problem));
    EXPECT_TRUE(problem.startsWith("Cannot read")) << problem.toStdString();
}

TEST_F(PanelWindow, WritesAMotionKeyByKeyAndPlaysIt) {
    StartFigure();
    const QString path = QString::fromStdString(::testing::TempDir() + "panel.motion");
    QFile::remove(path);
    TMotionEditorView& view = panel_.Editor();
    TMotionEditor& editor = view.Editor();
    QString problem;
    panel_.StartUpPose();
    // The first key goes at 0 whatever its argument. Each later key goes that many ms after the
    // one before: 400, then 400 + 300 = 700.
    editor.AppendKey(panel_.PanelPose(), 500);
    panel_.Slider(12)->setValue(60);
    panel_.Slider(0)->setValue(200);
    editor.AppendKey(panel_.PanelPose(), 400);
    panel_.Slider(12)->setValue(150);
    editor.AppendKey(panel_.PanelPose(), 300);
    ASSERT_TRUE(view.SaveAs(path, problem)) << problem.toStdString();
    // Each key names only what changed since the one before.
    const TMotion motion = ReadMotionFile(path.toStdString());
    ASSERT_EQ(motion.Keys.size(), 3u);
    EXPECT_EQ(motion.Keys[0].TimeMs, 0);
    EXPECT_EQ(motion.Keys[0].Settings.size(), 23u) << "every motor with a channel";
    // The second key names only motors 0 and 12, in motor order, because nothing else changed.
    EXPECT_EQ(motion.Keys[1], (TMotionKey{400, {{0, 200}, {12, 60}}, 0}));
    EXPECT_EQ(motion.Keys[2], (TMotionKey{700, {{12, 150}}, 0}));

    // Played from the start-up pose, it ends on its last key.
    panel_.StartUpPose();
    ASSERT_TRUE(WaitForWindowSetting(12, 127));
    ASSERT_TRUE(view.Open(path, problem)) << problem.toStdString();
    // Played from the start-up pose, the motion must end on its last key: motor 12 at 150 and
    // motor 0 at 200.
    view.PlayFromCursor();
    EXPECT_TRUE(view.Playing());
    EXPECT_TRUE(WaitUntil([&] { return !view.Playing(); }));
    EXPECT_TRUE(WaitForWindowSetting(12, 150));
    EXPECT_EQ(WindowState()->Settings[0], 200);
    EXPECT_TRUE(panel_.StatusText().startsWith("played to 700 ms")) << panel_.StatusText().toStdString();

    // A motion with a fault opens not at all; one playing stops when asked.
    std::FILE* bad = std::fopen((path + ".bad").toStdString().c_str(), "w");
    std::fputs("0 12 127\n300 12 300\n", bad);
    std::fclose(bad);
    EXPECT_FALSE(view.Open(path + ".bad", problem));
    EXPECT_TRUE(problem.endsWith("line 2, column 8: setting 300 of motor 12 is outside 0..255"))
        << problem.toStdString();
    EXPECT_EQ(editor.File(), path.toStdString()) << "the motion open stays";
    editor.SetCursor(0);
    view.PlayFromCursor();
    ASSERT_TRUE(view.Playing());
    // Stop ends playing and shows the given text as the panel's status.
    view.Stop("stopped");
    EXPECT_FALSE(view.Playing());
    EXPECT_EQ(panel_.StatusText(), "stopped");
}

TEST_F(PanelWindow, FindsTheWindowAgainAfterItClosedAndOpened) {
    StartFigure();
    panel_.Slider(5)->setValue(40);
    ASSERT_TRUE(WaitForWindowSetting(5, 40));
    // Destroying the running figure closes its window. The panel must drop it and show "-" again
    // for what it received.
    figure_.reset();  // the user closes the window
    ASSERT_TRUE(WaitUntil([&] { return panel_.FollowedWindow() == 0; }));
    EXPECT_TRUE(panel_.StatusText().contains("Waiting for the figure window")) << panel_.StatusText().toStdString();
    EXPECT_EQ(panel_.ReceivedText(5), "-");

    StartFigure();  // and opens it again
    // The new window starts in its start-up pose: the rows follow it.
    EXPECT_TRUE(WaitUntil([&] { return panel_.Slider(5)->value() == 127; }));
    panel_.Slider(5)->setValue(200);
    EXPECT_TRUE(WaitForWindowSetting(5, 200));
}

}  // namespace
}  // namespace kzmv
