// The Win32 controls as the user works them: the layout of aligned panels when the window is
// resized, clicks, the spin edit's arrows, fonts handed down, the mouse and its wheel over the
// view's host, and the exception guard around timer ticks.
#include <windowsx.h>

#include <vector>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"
#include "platform/forms/viewer_host.h"
#include "platform/forms/win32/win32_bridge.h"
#include "tests/platform/forms/figure_layout_form.h"
#include "tests/platform/forms/forms_test_support.h"

// After windows.h:
#include <commctrl.h>

namespace kzmv {
namespace {

using test::Reports;
using test::WaitUntil;

using test::BoundsOf;

// The figure window's layout with a control of each kind on the right panel.
struct LayoutForm : test::FigureLayoutForm {
    LayoutForm() { label.SetCaption("Label2"); }
    TLabel label{right};
    TCheckBox checkBox{right};
    TSpinEdit spinEdit{right};
    TButton button{right};
};

TEST(Win32Layout, PanelsKeepTheirSizesWhenTheWindowIsResized) {
    LayoutForm form;
    form.Show();
    struct Case {
        const char* name;
        int width, height;  // outer, as the user drags it
    };
    const Case cases[] = {{"design size", 523, 445}, {"larger", 700, 520}, {"smaller", 400, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(WindowOf(form), nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
        ASSERT_TRUE(WaitUntil([&] { return form.Width() == c.width && form.Height() == c.height; }));
        const int w = form.ClientWidth(), h = form.ClientHeight();
        EXPECT_EQ(BoundsOf(form.bottom), (TRect{0, h - 41, w, h}));
        EXPECT_EQ(BoundsOf(form.right), (TRect{w - 107, 0, w, h - 41}));
        EXPECT_EQ(BoundsOf(form.view), (TRect{0, 0, w - 107, h - 41}));
    }
    form.right.SetVisible(false);
    EXPECT_EQ(form.view.Width(), form.ClientWidth());
    EXPECT_TRUE(form.label.Visible()) << "a control keeps its own flag inside a hidden parent";
}

TEST(Win32Controls, UserClicksReachTheHandlersOnce) {
    LayoutForm form;
    // A click lands inside the control: it has a size and is shown.
    form.checkBox.SetBounds(16, 200, 80, 17);
    form.button.SetBounds(16, 300, 75, 25);
    form.Show();
    int checks = 0, clicks = 0;
    form.checkBox.OnClick = [&] { ++checks; };
    form.button.OnClick = [&] { ++clicks; };
    SendMessageW(WindowOf(form.checkBox), BM_CLICK, 0, 0);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(form.checkBox.Checked());
    form.checkBox.SetChecked(true);  // unchanged: no click
    EXPECT_EQ(checks, 1);
    form.checkBox.SetChecked(false);
    EXPECT_EQ(checks, 2);
    SendMessageW(WindowOf(form.button), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
}

TEST(Win32Controls, SpinEditArrowsStepWithinTheLimits) {
    LayoutForm form;
    form.spinEdit.SetBounds(16, 272, 50, 24);
    form.spinEdit.SetMinValue(2);
    form.spinEdit.SetMaxValue(4);
    form.spinEdit.SetValue(3);
    std::vector<std::string> seen;
    form.spinEdit.OnChange = [&] { seen.push_back(form.spinEdit.Text()); };
    // The up arrow, as the arrow keys and clicks work it: one step, then held at the top.
    HWND arrows = form.spinEdit.Link().arrows;
    for (int i = 0; i < 2; ++i) {
        SendMessageW(arrows, WM_KEYDOWN, VK_UP, 0);
        SendMessageW(arrows, WM_KEYUP, VK_UP, 0);
    }
    EXPECT_EQ(form.spinEdit.Value(), 4);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "4");
    // Typed text is read as a number within the limits.
    SetWindowTextW(form.spinEdit.Link().editor, L" 40 ");
    EXPECT_EQ(form.spinEdit.Value(), 4);
    SetWindowTextW(form.spinEdit.Link().editor, L"x");
    EXPECT_EQ(form.spinEdit.Value(), 2);
}

TEST(Win32Controls, FontsAreHandedDownToControlsWithoutTheirOwn) {
    LayoutForm form;
    form.SetFont({"Arial", -13, false});
    form.button.SetFont({"Arial", -12, true});
    const auto fontOf = [](const TControl& control) { return SendMessageW(WindowOf(control), WM_GETFONT, 0, 0); };
    EXPECT_EQ(fontOf(form.label), fontOf(form.checkBox));
    EXPECT_NE(fontOf(form.label), fontOf(form.button));
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(fontOf(form.button)), sizeof font, &font);
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // A label without alignment sizes itself to its caption: a second line makes it taller.
    const int oneLine = form.label.Height();
    form.label.SetCaption("Label2\nSecond");
    EXPECT_GT(form.label.Height(), oneLine);
}

TEST(Win32ViewerHost, MouseOnAnEmbeddedWindowReachesTheHostInHostPixels) {
    LayoutForm form;
    form.Show();
    struct Down {
        TMouseButton button;
        TShiftState shift;
        int x, y;
    };
    std::vector<Down> downs;
    std::vector<Down> moves;
    form.view.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) { downs.push_back({b, s, x, y}); };
    form.view.OnMouseMove = [&](TShiftState s, int x, int y) { moves.push_back({TMouseButton::mbLeft, s, x, y}); };
    // A window placed in the host, offset, that hands its mouse messages on as the view does.
    HWND embedded = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, WindowOf(form), nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(embedded, nullptr);
    EmbedInViewerHost(form.view, embedded);
    EXPECT_EQ(BoundsOf(form.view).Width(), [&] {
        RECT r;
        GetClientRect(embedded, &r);
        return int(r.right);
    }());
    MoveWindow(embedded, 5, 7, 50, 50, FALSE);
    ASSERT_TRUE(ForwardMouseToHost(embedded, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20)));
    ASSERT_TRUE(ForwardMouseToHost(embedded, WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON, MAKELPARAM(30, 5)));
    ASSERT_TRUE(ForwardMouseToHost(embedded, WM_LBUTTONUP, 0, MAKELPARAM(30, 5)));
    EXPECT_FALSE(ForwardMouseToHost(embedded, WM_PAINT, 0, 0));
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].button, TMouseButton::mbLeft);
    EXPECT_EQ(downs[0].shift, (TShiftState{TShiftFlag::ssShift, TShiftFlag::ssLeft}));
    EXPECT_EQ(downs[0].x, 15);
    EXPECT_EQ(downs[0].y, 27);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].shift, (TShiftState{TShiftFlag::ssLeft, TShiftFlag::ssMiddle}));
    EXPECT_EQ(moves[0].x, 35);
    EXPECT_EQ(moves[0].y, 12);
    EXPECT_EQ(GetCapture(), nullptr) << "the button's release ends the capture";
}

TEST(Win32ViewerHost, WheelOverTheViewReachesTheHostInHostPixels) {
    LayoutForm form;
    form.Show();
    struct Turn {
        TShiftState shift;
        int delta, x, y;
    };
    std::vector<Turn> turns;
    form.view.OnMouseWheel = [&](TShiftState s, int delta, int x, int y) { turns.push_back({s, delta, x, y}); };
    HWND embedded = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, WindowOf(form), nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(embedded, nullptr);
    EmbedInViewerHost(form.view, embedded);
    // The wheel's position is on the screen: two notches towards the user at the host's (12, 34).
    POINT at{12, 34};
    ClientToScreen(WindowOf(form.view), &at);
    ASSERT_TRUE(ForwardMouseToHost(embedded, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(-2 * WHEEL_DELTA)),
                                   MAKELPARAM(at.x, at.y)));
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].shift, (TShiftState{TShiftFlag::ssCtrl}));
    EXPECT_EQ(turns[0].delta, -2 * WheelNotch);
    EXPECT_EQ(turns[0].x, 12);
    EXPECT_EQ(turns[0].y, 34);
}

TEST(Win32Guard, ExceptionInTimerIsReportedAndTheTimerFiresAgain) {
    Reports().clear();
    TTimer timer;
    timer.SetInterval(10);
    int ticks = 0;
    timer.OnTimer = [&] {
        ++ticks;
        throw EConvertError("tick " + std::to_string(ticks));
    };
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    ASSERT_GE(Reports().size(), 3u);
    EXPECT_EQ(Reports()[0].title, "kzmv507");
    EXPECT_EQ(Reports()[2].message, "tick 3");
    const int stopped = ticks;
    WaitUntil([] { return false; }, 0.1);
    EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace kzmv
