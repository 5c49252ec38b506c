// The motion editor driven as a user drives it: real key presses and mouse clicks through the X
// server (xdotool), against the real figure program. After each action the figure window's
// published state and the panel's status line say what it did: selecting a key poses the
// figure, a setting typed into a box and the sliders stored into a key (the window's Ctrl keys
// winning over the box's own), mirroring, undo and redo, dragging the time cursor, a key
// inserted, duplicated, added at the end, deleted and re-timed (typed, nudged by the keyboard,
// its tick dragged), easing chosen and seen while scrubbing, a named pose, saving with the
// hand-written lines kept, the question before unsaved changes are lost, and playing (from the
// start, the selection, looping). Also: the panel fits beside the figure window, and every box
// has a label.
#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "client/kzmv507_client.h"
#include "protocol/motor_map.h"
#include "tests/support/running_figure.h"
#include "tests/tools/kzmv507-panel/panel_test_application.h"
#include "tools/kzmv507-panel/motion_editor_view.h"
#include "tools/kzmv507-panel/panel_window.h"
#include "tools/kzmv507-panel/timeline.h"

namespace kzmv {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using panel_test::WaitUntil;

const std::string Motion =
    "# test motion\n"
    "rate 50\n"
    "0      1 0   2 127  0 127   # arm out\n"
    "400    2 191                # turned\n"
    "800    0 210                # forearm up\n";

class MotionEditorGui : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this test's own: other runs on the machine use the same names.
        std::string pattern = (fs::path(::testing::TempDir()) / "kzmv507-editor-gui-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ / "test.motion") << Motion;
        std::ofstream(folder_ / "poses.txt") << "pose up 1 0 2 191 0 254\n";
        figure_ = std::make_unique<e2e::TRunningFigure>(KZMV_FIGURE_PROGRAM, 30s);
        ASSERT_TRUE(figure_->Ready()) << figure_->StartProblem();
        ASSERT_TRUE(observer_.UseWindow(figure_->Window()));
        ASSERT_TRUE(WaitUntil([&] { return panel_.FollowedWindow() == figure_->Window(); }));
        // Over the figure window, on a display of 1024 x 768.
        panel_.move(0, 0);
        panel_.resize(740, 740);
        panel_.show();
        QString problem;
        ASSERT_TRUE(view().Open(QString::fromStdString((folder_ / "test.motion").string()), problem))
            << problem.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return panel_.isVisible() && panel_.windowHandle()->isExposed(); }));
        // The user's keys go to the panel.
        User({"windowfocus", QString::number(panel_.winId())});
        ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &panel_; }));
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    TMotionEditorView& view() { return panel_.Editor(); }

    // The user's hands: xdotool with these arguments, the panel handling its events meanwhile.
    void User(const QStringList& arguments) {
        QProcess xdotool;
        xdotool.start("xdotool", arguments);
        ASSERT_TRUE(xdotool.waitForStarted()) << "xdotool";
        ASSERT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
        // What the server delivered, handled.
        const auto settle = std::chrono::steady_clock::now() + 150ms;
        while (std::chrono::steady_clock::now() < settle) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    void Keys(const QString& keys) { User({"key", "--delay", "40", keys}); }
    void Type(const QString& text) { User({"type", "--delay", "30", text}); }
    static QStringList At(const QPoint& global) {
        return {"mousemove", QString::number(global.x()), QString::number(global.y())};
    }
    void Click(QWidget* widget, QPoint at) {
        User(At(widget->mapToGlobal(at)) << "click"
                                         << "1");
    }
    void Click(QWidget* widget) { Click(widget, widget->rect().center()); }
    void ClickKeyRow(int row) {
        QTableWidget* list = view().KeyList();
        Click(list->viewport(), list->visualItemRect(list->item(row, 0)).center());
    }
    // A motor's number box set as a user types into it: scrolled into view with the mouse wheel
    // on the rows' scroll bar (over the rows it would turn a slider), clicked, its text replaced.
    void TypeSetting(int motor, int setting) {
        QSpinBox* box = panel_.Box(motor);
        QScrollArea* rows = panel_.findChildren<QScrollArea*>().front();
        for (int turn = 0; turn < 60; ++turn) {
            const QRect shown = rows->viewport()->rect();
            const QRect at(box->mapTo(rows->viewport(), QPoint(0, 0)), box->size());
            if (shown.contains(at)) break;
            QScrollBar* bar = rows->verticalScrollBar();
            User(At(bar->mapToGlobal(bar->rect().center())) << "click" << (at.top() < 0 ? "4" : "5"));
        }
        Click(box);
        Keys("ctrl+a");
        Type(QString::number(setting));
        Keys("Return");
        ASSERT_EQ(box->value(), setting) << "typed into the box of motor " << motor;
    }

    // Waits until the figure window stands at these settings: those it received, and the
    // start-up setting for a motor it has received nothing for.
    ::testing::AssertionResult WindowHas(const std::map<int, int>& settings) {
        std::optional<kzmv507::MotorState> state;
        const auto standing = [&](int motor) {
            const std::int32_t received = state->Settings[std::size_t(motor)];
            return received == kzmv507::MotorSettingNotSet ? MotorMap[std::size_t(motor)].StartUpSetting : received;
        };
        const bool reached = WaitUntil(
            [&] {
                state = observer_.GetMotorState();
                if (!state) return false;
                for (const auto& [motor, setting] : settings)
                    if (standing(motor) != setting) return false;
                return true;
            },
            10s);
        if (reached) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "the window stands at";
        for (const auto& [motor, setting] : settings)
            failure << " " << motor << ":" << (state ? standing(motor) : -1) << " (not " << setting << ")";
        return failure;
    }
    std::string Status() { return panel_.StatusText().toStdString(); }
    std::string Saved() {
        std::ifstream in(folder_ / "test.motion", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
    std::unique_ptr<e2e::TRunningFigure> figure_;
    kzmv507::FigureClient observer_;
    TMotorPanel panel_{"", 0};
};

TEST_F(MotionEditorGui, EditsUndoAndScrubsAsAUserDoes) {
    // A key selected by a click poses the figure.
    ClickKeyRow(1);
    EXPECT_EQ(Status(), "key 2 of 3 at 400 ms: motor 2");
    EXPECT_TRUE(WindowHas({{0, 127}, {1, 0}, {2, 191}}));

    // The sliders into it.
    TypeSetting(0, 200);
    EXPECT_TRUE(WindowHas({{0, 200}}));
    Keys("ctrl+e");
    EXPECT_EQ(Status(), "key at 400 ms: motors 2 and 0");

    // Mirrored: the left arm does what the right did, the right goes back as before the key.
    Keys("ctrl+m");
    EXPECT_EQ(Status(), "mirrored the key at 400 ms: motors 10 and 8");
    EXPECT_TRUE(WindowHas({{8, 54}, {10, 63}, {0, 127}, {2, 127}}));
    Keys("ctrl+z");
    EXPECT_EQ(Status(), "undid: mirrored the key at 400 ms: motors 10 and 8");
    EXPECT_TRUE(WindowHas({{0, 200}, {2, 191}, {8, 127}, {10, 127}}));
    Keys("ctrl+shift+z");
    EXPECT_EQ(Status(), "redid: mirrored the key at 400 ms: motors 10 and 8");
    EXPECT_TRUE(WindowHas({{8, 54}, {10, 63}}));
    Keys("ctrl+z");
    Keys("ctrl+z");
    EXPECT_EQ(Status(), "undid: key at 400 ms: motors 2 and 0");
    EXPECT_EQ(view().Editor().Document().Text(), Motion);
    EXPECT_TRUE(WindowHas({{0, 127}, {2, 191}, {8, 127}}));

    // The time cursor dragged across the time line: the figure follows, eased as played.
    TTimeline* timeline = view().Timeline();
    const int y = timeline->height() - 6;
    QStringList drag = At(timeline->mapToGlobal(QPoint(timeline->XOf(0), y))) << "mousedown"
                                                                              << "1";
    for (int t = 50; t <= 600; t += 50)
        drag << At(timeline->mapToGlobal(QPoint(timeline->XOf(t), y))) << "sleep"
             << "0.02";
    User(drag << "mouseup"
              << "1");
    const std::int32_t cursor = view().Editor().Cursor();
    EXPECT_NEAR(cursor, 600, 5);
    EXPECT_EQ(Status(), "cursor at " + std::to_string(cursor) + " ms");
    const TMotionPose atCursor = view().Editor().PoseAtCursor();
    EXPECT_TRUE(WindowHas({{0, atCursor[0]}, {2, 191}}));
    EXPECT_GT(atCursor[0], 127);
    EXPECT_LT(atCursor[0], 210);

    // A key inserted at the cursor, with the head turned; then deleted from the list.
    TypeSetting(11, 40);
    Keys("ctrl+i");
    EXPECT_EQ(Status(), "key at " + std::to_string(cursor) + " ms: motor 11");
    ASSERT_EQ(view().Editor().Motion().Keys.size(), 4u);
    ClickKeyRow(2);
    Keys("Delete");
    EXPECT_EQ(Status(), "deleted the key at " + std::to_string(cursor) + " ms: motor 11");
    EXPECT_TRUE(WindowHas({{11, 127}})) << "the head back where the motion leaves it";

    // Re-timed by typing its time.
    ClickKeyRow(1);
    Keys("alt+k");
    Keys("ctrl+a");
    Type("650");
    Keys("Return");
    EXPECT_EQ(Status(), "key at 400 ms moved to 650 ms");

    // A named pose of the library beside the motion, then saved: the lines not edited as written.
    ClickKeyRow(2);
    Keys("alt+p");
    Type("up");
    Keys("alt+y");
    EXPECT_EQ(Status(), "pose up into the key at 800 ms: motors 1, 2 and 0");
    EXPECT_TRUE(WindowHas({{0, 254}}));
    EXPECT_EQ(view().KeyList()->item(2, 2)->text(), "up");
    EXPECT_EQ(view().KeyList()->item(2, 3)->text(), "(the pose)") << "nothing added to it";
    EXPECT_EQ(view().TitleLabel()->text(), "test.motion *");
    Keys("ctrl+s");
    EXPECT_EQ(Status(), "saved test.motion");
    EXPECT_EQ(view().TitleLabel()->text(), "test.motion");
    EXPECT_EQ(Saved(),
              "# test motion\n"
              "rate 50\n"
              "poses poses.txt\n"
              "0      1 0   2 127  0 127   # arm out\n"
              "650     2 191               # turned\n"
              "800     @up                 # forearm up\n");
}

TEST_F(MotionEditorGui, EachEditByKeysOrMouseAndItsUndo) {
    // Each from the motion as opened: a click on a key's row, the edit by the user's keys or
    // mouse, what the status line says and where the figure stands; then Ctrl+Z brings back
    // the motion's text and the figure as it stood before the edit.
    struct Case {
        const char* name;
        std::vector<int> rows;  // clicked, with Ctrl after the first
        std::function<void()> edit;
        std::string status;
        std::map<int, int> window;
    };
    TTimeline* timeline = view().Timeline();
    const auto dragTick = [this, timeline](std::int32_t from, std::int32_t to) {
        const int y = timeline->KeyY();
        User(At(timeline->mapToGlobal(QPoint(timeline->XOf(from), y)))
             << "mousedown"
             << "1" << At(timeline->mapToGlobal(QPoint((timeline->XOf(from) + timeline->XOf(to)) / 2, y))) << "sleep"
             << "0.05" << At(timeline->mapToGlobal(QPoint(timeline->XOf(to), y))) << "sleep"
             << "0.05"
             << "mouseup"
             << "1");
    };
    const Case cases[] = {
        {"duplicated half-way to the next key",
         {1},
         [&] { Keys("ctrl+d"); },
         "key at 400 ms copied to 600 ms",
         {{0, 127}, {2, 191}}},
        {"eased in and out, chosen in the Ease box",
         {2},
         [&] {
             Keys("alt+e");
             Keys("End");
         },
         "ease in-out into the key at 800 ms",
         {{0, 210}, {2, 191}}},
        {"the right arm mirrored onto the left",
         {2},
         [&] { Keys("ctrl+alt+l"); },
         "right side onto the left in the key at 800 ms: motors 8 and 10",
         {{0, 210}, {8, 44}, {10, 63}}},
        {"moved on by the keyboard",
         {1},
         [&] { Keys("alt+shift+Right"); },
         "key moved by 100 ms to 500 ms",
         {{0, 127}, {2, 191}}},
        {"moved by dragging its tick",
         {1},
         [&] { dragTick(400, 500); },
         "key at 400 ms moved to 500 ms",
         {{0, 127}, {2, 191}}},
        {"a setting typed, added at the end",
         {2},
         [&] {
             TypeSetting(12, 90);
             Keys("ctrl+k");
         },
         "key at 1300 ms: motor 12",
         {{0, 210}, {12, 90}}},
        {"two keys deleted", {1, 2}, [&] { Keys("Delete"); }, "deleted the 2 keys", {{0, 127}, {1, 0}, {2, 127}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            if (i != 0) User({"keydown", "ctrl"});
            ClickKeyRow(c.rows[i]);
            if (i != 0) User({"keyup", "ctrl"});
        }
        ASSERT_EQ(view().Editor().Selection(), c.rows);
        // Where the figure stands at the selected key, every motor.
        std::map<int, int> before;
        const TMotionPose atKey = view().Editor().PoseAtCursor();
        for (int motor = 0; motor < MotorMapSize; ++motor)
            if (HasChannel(MotorMap[std::size_t(motor)])) before[motor] = atKey[std::size_t(motor)];
        EXPECT_TRUE(WindowHas(before));

        c.edit();
        EXPECT_EQ(Status(), c.status);
        EXPECT_TRUE(WindowHas(c.window));
        EXPECT_NE(view().Editor().Document().Text(), Motion);
        EXPECT_EQ(view().TitleLabel()->text(), "test.motion *");

        Keys("ctrl+z");
        EXPECT_EQ(Status(), "undid: " + c.status);
        EXPECT_EQ(view().Editor().Document().Text(), Motion);
        EXPECT_EQ(view().TitleLabel()->text(), "test.motion");
        EXPECT_TRUE(WindowHas(before));
    }
}

TEST_F(MotionEditorGui, ScrubsEasedMovesAndPlaysTheSelectionAndLoops) {
    // The move into the last key eased in and out: half-way it is where linear is, at three
    // quarters it is further on (smoothstep: 0.84 of the way rather than 0.75).
    ClickKeyRow(2);
    Keys("alt+e");
    Keys("End");
    ASSERT_EQ(view().Editor().Motion().Keys[2].Ease, TEase::InOut);
    TTimeline* timeline = view().Timeline();
    const auto clickAt = [&](std::int32_t timeMs) {
        Click(timeline, QPoint(timeline->XOf(timeMs), timeline->height() - 6));
        return view().Editor().Cursor();
    };
    const auto linear = [](std::int32_t t) { return 127.0 + (210 - 127) * (t - 400) / 400.0; };
    std::int32_t at = clickAt(700);
    ASSERT_NEAR(at, 700, 10);
    EXPECT_EQ(Status(), "cursor at " + std::to_string(at) + " ms");
    std::optional<kzmv507::MotorState> state;
    ASSERT_TRUE(WaitUntil([&] {
        state = observer_.GetMotorState();
        return state && state->Settings[0] > linear(at) + 4;
    })) << "at "
        << at << " ms motor 0 stands at " << (state ? state->Settings[0] : -1);
    at = clickAt(600);
    ASSERT_TRUE(WaitUntil([&] {
        state = observer_.GetMotorState();
        return state && std::abs(state->Settings[0] - linear(at)) <= 2;
    })) << "at "
        << at << " ms motor 0 stands at " << (state ? state->Settings[0] : -1);

    // The selected key played from the key before it: the figure ends on it, the cursor too.
    ClickKeyRow(1);
    clickAt(0);
    EXPECT_TRUE(WindowHas({{2, 127}}));
    Keys("ctrl+shift+p");
    EXPECT_TRUE(view().Playing());
    EXPECT_TRUE(WaitUntil([&] { return !view().Playing(); }));
    EXPECT_EQ(Status(), "played to 400 ms");
    EXPECT_EQ(view().Editor().Cursor(), 400);
    EXPECT_TRUE(WindowHas({{0, 127}, {2, 191}}));

    // Looping: still playing after two passes, until stopped by the same keys.
    Keys("alt+o");
    ASSERT_TRUE(view().LoopBox()->isChecked());
    Keys("ctrl+p");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return !view().Playing() || std::chrono::steady_clock::now() - started > 2s; }));
    EXPECT_TRUE(view().Playing());
    Keys("ctrl+p");
    EXPECT_FALSE(view().Playing());
    EXPECT_EQ(Status(), "stopped");
}

TEST_F(MotionEditorGui, AsksBeforeUnsavedChangesAreLostAndPlays) {
    ClickKeyRow(2);
    TypeSetting(12, 90);
    Keys("ctrl+e");
    ASSERT_TRUE(view().Editor().Modified());
    // The question comes up; the user answers it with the keyboard or the mouse. What it asked:
    const auto answer = [this](const std::function<void(QMessageBox&)>& how) {
        auto asked = std::make_shared<std::string>();
        QTimer::singleShot(300ms, [how, asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            *asked = box->text().toStdString();
            how(*box);
        });
        return asked;
    };
    const std::string question = "test.motion has changes that are not saved. Save them?";
    auto asked = answer([](QMessageBox&) { QProcess::startDetached("xdotool", {"key", "Escape"}); });
    Keys("ctrl+n");
    ASSERT_TRUE(WaitUntil([&] { return !asked->empty() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(*asked, question);
    EXPECT_EQ(view().TitleLabel()->text(), "test.motion *") << "cancelled: the motion stays";
    // No window manager gives the panel the keyboard back when the question closes: as one would.
    User({"windowfocus", QString::number(panel_.winId())});
    asked = answer([](QMessageBox& box) {
        const QPoint at =
            box.button(QMessageBox::Discard)->mapToGlobal(box.button(QMessageBox::Discard)->rect().center());
        QProcess::startDetached("xdotool",
                                {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    });
    Keys("ctrl+n");
    ASSERT_TRUE(WaitUntil([&] { return !asked->empty() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(*asked, question);
    EXPECT_EQ(Status(), "new motion");
    EXPECT_TRUE(view().Editor().Motion().Keys.empty());
    EXPECT_FALSE(view().TimeBox()->isEnabled()) << "no key's time to show";
    EXPECT_FALSE(view().EaseBox()->isEnabled());
    EXPECT_EQ(Saved(), Motion) << "discarded, not saved";

    // The saved motion played from its start: the figure ends on its last key.
    QString problem;
    ASSERT_TRUE(view().Open(QString::fromStdString((folder_ / "test.motion").string()), problem));
    TypeSetting(0, 40);
    Click(view().Timeline(), QPoint(view().Timeline()->XOf(0), view().Timeline()->height() - 6));
    EXPECT_TRUE(WindowHas({{0, 127}})) << "the cursor at 0 poses the figure at the start";
    Keys("ctrl+p");
    EXPECT_TRUE(view().Playing());
    EXPECT_TRUE(WaitUntil([&] { return !view().Playing(); }));
    EXPECT_EQ(Status(), "played to 800 ms");
    EXPECT_TRUE(WindowHas({{0, 210}, {1, 0}, {2, 191}}));
}

TEST_F(MotionEditorGui, FitsBesideTheFigureWindowAndLabelsEveryBox) {
    // 740 wide beside the figure window's 523 on a screen of 1280: the motor groups one above the
    // other; on a wide panel, side by side.
    QScrollArea* rows = panel_.findChildren<QScrollArea*>().front();
    const auto groups = [&] { return rows->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly); };
    const auto groupColumns = [&] {
        std::set<int> columns;
        for (QWidget* group : groups()) columns.insert(group->x());
        return columns.size();
    };
    EXPECT_LE(panel_.minimumSizeHint().width(), 750);
    EXPECT_EQ(groupColumns(), 1u);
    EXPECT_FALSE(rows->horizontalScrollBar()->isVisible()) << "the groups fit the width";
    EXPECT_TRUE(rows->verticalScrollBar()->isVisible()) << "the rows scroll";
    // Wide enough for two of the widest group and their margins.
    int widest = 0;
    for (QWidget* group : groups()) widest = std::max(widest, group->sizeHint().width());
    panel_.resize(panel_.width() - rows->widget()->width() + 2 * (widest + 40), 740);
    EXPECT_TRUE(WaitUntil([&] { return groupColumns() == 2u; }));
    panel_.resize(740, 740);
    EXPECT_TRUE(WaitUntil([&] { return groupColumns() == 1u; }));

    // Every box tells what it holds: a label given as its buddy, or a name of its own.
    std::set<QWidget*> labelled;
    for (QLabel* label : panel_.findChildren<QLabel*>())
        if (label->buddy() != nullptr) labelled.insert(label->buddy());
    std::vector<QWidget*> boxes;
    for (QWidget* w : panel_.findChildren<QAbstractSpinBox*>()) boxes.push_back(w);
    for (QWidget* w : panel_.findChildren<QComboBox*>()) boxes.push_back(w);
    for (QWidget* w : panel_.findChildren<QSlider*>()) boxes.push_back(w);
    ASSERT_GT(boxes.size(), 40u);
    for (QWidget* box : boxes)
        EXPECT_TRUE(labelled.count(box) != 0 || !box->accessibleName().isEmpty())
            << box->metaObject()->className() << " at " << box->x() << "," << box->y();
}

}  // namespace
}  // namespace kzmv
