// Layout of aligned panels, handlers and settings, the exception guard, the viewer host's mouse.
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/timer.h"
#include "platform/forms/viewer_host.h"
#include "tests/platform/forms/figure_layout_form.h"
#include "tests/platform/forms/forms_test_support.h"

namespace kzmv {
namespace {

using test::App;
using test::Reports;
using test::WaitUntil;

using LayoutForm = test::FigureLayoutForm;
using test::BoundsOf;

// Each case resizes the form and checks that the bottom panel keeps its height of 41 across the
// full width, the right panel keeps its width of 107 above it, and the view takes the rest. At
// 700x520 the bottom panel is {0,479,700,520}, the right panel is {593,0,700,479} and the view is
// {0,0,593,479}. Bounds read as left, top, right, bottom.
TEST(FormLayout, PanelsKeepTheirSizesAndTheViewTakesTheRest) {
    LayoutForm form;
    form.Show();
    // The cases start only once the form is showing at its own width of 523, so the first case
    // begins from the form's set-up size.
    ASSERT_TRUE(WaitUntil([&] { return form.Showing() && form.Width() == 523; }));
    struct Case {
        const char* name;
        int width, height;
    };
    // The "smaller" case goes below the form's own size. The panels keep their sizes and only the
    // view shrinks: at 400x300 the view is {0,0,293,259}.
    const Case cases[] = {{"design size", 523, 445}, {"larger", 700, 520}, {"smaller", 400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resized by the window system, as a user's drag would.
        WidgetOf(form)->resize(c.width, c.height);
        // The client size follows the resize only once the window system has handled it, so the
        // check waits instead of reading the size at once.
        ASSERT_TRUE(WaitUntil([&] { return form.ClientWidth() == c.width && form.ClientHeight() == c.height; }));
        EXPECT_EQ(BoundsOf(form.bottom), (TRect{0, c.height - 41, c.width, c.height}));
        EXPECT_EQ(BoundsOf(form.right), (TRect{c.width - 107, 0, c.width, c.height - 41}));
        EXPECT_EQ(BoundsOf(form.view), (TRect{0, 0, c.width - 107, c.height - 41}));
    }
}

TEST(FormLayout, HiddenAlignedControlTakesNoSpace) {
    LayoutForm form;
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Showing(); }));
    // No wait follows the hide, so the test expects SetVisible to relayout the form before it
    // returns.
    form.right.SetVisible(false);
    EXPECT_EQ(form.view.Width(), form.ClientWidth());
    form.right.SetVisible(true);
    EXPECT_EQ(form.view.Width(), form.ClientWidth() - 107);
}

// Settings first, handlers after: applying the settings calls nothing; later changes do.
struct InspectorForm : TForm {
    InspectorForm() : TForm("TFormKZMV507") {
        checkBox.SetCaption("Skeleton");
        checkBox.SetChecked(true);
        // MinValue and MaxValue both 0 count as no limits, as the SpinEdit cases show. Without
        // that, SetValue(3) would read back as 0.
        spinEdit.SetMinValue(0);
        spinEdit.SetMaxValue(0);
        spinEdit.SetValue(0);
        spinEdit.SetValue(3);
        // Handlers are attached only after every setting. Set earlier, SetChecked and SetValue
        // would already have counted a click and changes.
        checkBox.OnClick = [this] { ++clicks; };
        spinEdit.OnChange = [this] { ++changes; };
    }
    TCheckBox checkBox{*this};
    TSpinEdit spinEdit{*this};
    int clicks = 0;
    int changes = 0;
};

TEST(Handlers, NotCalledWhileSettingsAreApplied) {
    InspectorForm form;
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(form.changes, 0);
    EXPECT_TRUE(form.checkBox.Checked());
    EXPECT_EQ(form.spinEdit.Value(), 3);
}

TEST(Handlers, CheckBoxClickOnEveryChange) {
    InspectorForm form;
    // The box is already checked by the constructor, so this call changes nothing.
    form.checkBox.SetChecked(true);  // unchanged: no click
    EXPECT_EQ(form.clicks, 0);
    form.checkBox.SetChecked(false);
    EXPECT_EQ(form.clicks, 1);
    // The widget's own click toggles the box from false back to true. It counts like a change made
    // through SetChecked.
    static_cast<QCheckBox*>(WidgetOf(form.checkBox))->click();  // the user's click
    EXPECT_EQ(form.clicks, 2);
    EXPECT_TRUE(form.checkBox.Checked());
}

TEST(Handlers, SpinEditChangeOnEveryTextChange) {
    InspectorForm form;
    // The value is already 3, so the text stays "3" and no change is counted.
    form.spinEdit.SetValue(3);  // same text: no change
    EXPECT_EQ(form.changes, 0);
    // With no limits set, -12 is kept as it is, and the change count follows the text.
    form.spinEdit.SetValue(-12);
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(form.spinEdit.Text(), "-12");
    form.spinEdit.SetText("");
    EXPECT_EQ(form.changes, 2);
}

// The form is reused across cases, so each case sets both limits before the text. Value parses the
// text and keeps it within the limits; empty text reads MinValue.
TEST(SpinEdit, ValueReadsTextWithinLimits) {
    InspectorForm form;
    struct Case {
        const char* name;
        int minValue, maxValue;
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"no limits, large", 0, 0, "123456", 123456}, {"no limits, negative", 0, 0, "-7", -7},
        {"empty text reads MinValue", 0, 0, "", 0},   {"empty text with limits", 2, 9, "", 2},
        {"above the limits", 2, 9, "20", 9},          {"below the limits", 2, 9, "-1", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.spinEdit.SetMinValue(c.minValue);
        form.spinEdit.SetMaxValue(c.maxValue);
        form.spinEdit.SetText(c.text);
        // With limits 2 to 9, text "20" reads 9 and "-1" reads 2.
        EXPECT_EQ(form.spinEdit.Value(), c.expected);
    }
    form.spinEdit.SetMinValue(2);
    form.spinEdit.SetMaxValue(9);
    // SetValue keeps the value within the limits too: 40 is written as the text "9".
    form.spinEdit.SetValue(40);
    EXPECT_EQ(form.spinEdit.Text(), "9");
}

TEST(Guard, ExceptionInTimerIsReportedAndTheTimerFiresAgain) {
    // Reports accumulate across tests, so they are cleared to make index 0 this test's first
    // report.
    Reports().clear();
    TTimer timer;
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        // Each message carries the tick count, so the reports' order can be checked: the first
        // reads "tick 1" and the third "tick 3".
        throw EConvertError("tick " + std::to_string(ticks));
    };
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    // Disabling the timer before reading the reports stops further ticks from appending while they
    // are checked.
    timer.SetEnabled(false);
    // The check asks for at least three, since more ticks may have fired before the wait noticed
    // the count.
    ASSERT_GE(Reports().size(), 3u);
    EXPECT_EQ(Reports()[0].title, "kzmv507");
    EXPECT_EQ(Reports()[0].message, "tick 1");
    EXPECT_EQ(Reports()[2].message, "tick 3");
}

TEST(Guard, DisabledTimerDoesNotFire) {
    TTimer timer;
    timer.SetInterval(5);
    timer.SetEnabled(false);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // A condition that is never true makes the wait run its full 0.1 s, which spans 20 of the
    // timer's 5 ms intervals.
    WaitUntil([] { return false; }, 0.1);
    EXPECT_EQ(ticks, 0);
}

TEST(Guard, ExceptionsInClicksPostedCallsAndCreationAreReported) {
    Reports().clear();
    InspectorForm form;
    TButton button(form);
    int calls = 0;
    button.OnClick = [&] {
        ++calls;
        throw EInvalidGraphic("Bitmap image is not valid");
    };
    // The click runs the handler before returning, so calls is already 1 and the click's report
    // comes first.
    static_cast<QPushButton*>(WidgetOf(button))->click();
    EXPECT_EQ(calls, 1);
    bool posted = false;
    App().Post([&] {
        posted = true;
        throw EResNotFound("Resource walkhmsmd not found");
    });
    // The posted callback runs only while messages are processed, hence the wait. Exactly two
    // reports follow, one per exception, in the order raised.
    ASSERT_TRUE(WaitUntil([&] { return posted; }));
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[0].message, "Bitmap image is not valid");
    EXPECT_EQ(Reports()[1].message, "Resource walkhmsmd not found");
}

struct FailingCreationForm : TForm {
    FailingCreationForm() : TForm("TFormKZMV507") {
        OnCreate = [this] {
            stepsRun = 1;
            // stepsRun is set before the throw, so the test can see that OnCreate ran up to that
            // point.
            throw EFOpenError("Cannot open file \"/x/bami103_5.bmp\". No such file or directory");
        };
    }
    int stepsRun = 0;
};

TEST(Guard, ExceptionInOnCreateIsReportedAndTheFormStays) {
    Reports().clear();
    // The exception from OnCreate does not leave CreateForm. The form is still returned and
    // becomes the main form.
    FailingCreationForm& form = App().CreateForm<FailingCreationForm>();
    EXPECT_EQ(form.stepsRun, 1);
    EXPECT_EQ(App().MainForm(), &form);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].message, "Cannot open file \"/x/bami103_5.bmp\". No such file or directory");
}

// Mouse input on a widget embedded in the view reaches the host's handlers once, in host pixels.
TEST(ViewerHost, ForwardsMouseInputWithTheShiftState) {
    LayoutForm form;
    auto* embedded = new QWidget;
    EmbedInViewerHost(form.view, embedded);
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Showing(); }));
    // The embedded widget covers the whole host, so its coordinates equal the host's. A point sent
    // at (10, 20) reaches the handler as (10, 20).
    EXPECT_EQ(embedded->geometry(), WidgetOf(form.view)->rect());

    struct Down {
        TMouseButton button;
        TShiftState shift;
        int x, y;
    };
    struct Move {
        TShiftState shift;
        int x, y;
    };
    std::vector<Down> downs;
    std::vector<Move> moves;
    form.view.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) { downs.push_back({b, s, x, y}); };
    form.view.OnMouseMove = [&](TShiftState s, int x, int y) { moves.push_back({s, x, y}); };

    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers keys) {
        // sendEvent delivers at once, so the handlers have run by the time send returns.
        QMouseEvent event(type, QPointF(at), QPointF(embedded->mapToGlobal(at)), button, buttons, keys);
        QApplication::sendEvent(embedded, &event);
    };
    // The shift state combines the keyboard modifiers with the buttons held, so Shift plus the
    // left button gives {ssShift, ssLeft}.
    send(QEvent::MouseButtonPress, {10, 20}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    // A move reports the buttons held, not the button argument: Left|Middle gives {ssLeft,
    // ssMiddle}.
    send(QEvent::MouseMove, {30, 5}, Qt::NoButton, Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier);
    send(QEvent::MouseMove, {31, 6}, Qt::NoButton, Qt::NoButton, Qt::ControlModifier | Qt::AltModifier);
    send(QEvent::MouseMove, {32, 7}, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(QEvent::MouseButtonPress, {40, 50}, Qt::RightButton, Qt::RightButton, Qt::NoModifier);

    // Two presses and three moves were sent. Exact counts show that each event reaches the
    // handlers once.
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].button, TMouseButton::mbLeft);
    EXPECT_EQ(downs[0].shift, (TShiftState{TShiftFlag::ssShift, TShiftFlag::ssLeft}));
    EXPECT_EQ(downs[0].x, 10);
    EXPECT_EQ(downs[0].y, 20);
    EXPECT_EQ(downs[1].button, TMouseButton::mbRight);
    EXPECT_EQ(downs[1].shift, (TShiftState{TShiftFlag::ssRight}));
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].shift, (TShiftState{TShiftFlag::ssLeft, TShiftFlag::ssMiddle}));
    EXPECT_EQ(moves[0].x, 30);
    EXPECT_EQ(moves[0].y, 5);
    EXPECT_EQ(moves[1].shift, (TShiftState{TShiftFlag::ssCtrl, TShiftFlag::ssAlt}));
    EXPECT_TRUE(moves[2].shift.Empty());
}

}  // namespace
}  // namespace kzmv
