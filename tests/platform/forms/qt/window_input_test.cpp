// What the form layer adds around the specified window: the wheel over the view, keys that no
// control takes, and integers published on the window for other programs to read.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>
#include <utility>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/qt/qt_bridge.h"
#include "platform/forms/viewer_host.h"
#include "tests/platform/forms/forms_test_support.h"
// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef KeyPress  // Xlib's event number, Qt's event type

namespace kzmv {
namespace {

using test::WaitUntil;

struct ViewForm : TForm {
    ViewForm() : TForm("TFormKZMV507") {
        SetBounds(0, 0, 300, 200);
        view.SetAlign(TAlign::alClient);
    }
    TViewerHost view{*this};
};

TEST(WindowInput, WheelOverTheViewReachesItsHandler) {
    ViewForm form;
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Showing(); }));
    std::vector<int> deltas;
    form.view.OnMouseWheel = [&](TShiftState, int delta, int, int) { deltas.push_back(delta); };
    QWidget* view = WidgetOf(form.view);
    const QPointF at(20, 30);
    for (int delta : {120, -240, 0}) {
        QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }
    // A sideways scroll is no turn of the wheel.
    EXPECT_EQ(deltas, (std::vector<int>{120, -240}));
}

TEST(WindowInput, KeysNoControlTakesReachTheForm) {
    ViewForm form;
    std::vector<TKeyCode> keys;
    form.OnKeyDown = [&](TKeyCode key, TShiftState) { keys.push_back(key); };
    for (int key : {int(Qt::Key_Home), int(Qt::Key_A)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(WidgetOf(form), &press);
    }
    EXPECT_EQ(keys, (std::vector<TKeyCode>{vkHome, vkUnknown}));
}

// The 3D view is a native window in a container: its input arrives at that window, and must
// reach the host's handlers (in host pixels) and the form's keys as a widget's would.
TEST(WindowInput, InputOverANativeWindowInTheViewReachesTheHostAndTheForm) {
    ViewForm form;
    auto* nativeWindow = new QWindow;
    QWidget* container = QWidget::createWindowContainer(nativeWindow);
    EmbedInViewerHost(form.view, container, nativeWindow);
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Showing() && nativeWindow->isExposed(); }));
    std::vector<std::pair<int, int>> downs, moves;
    std::vector<int> deltas;
    std::vector<TKeyCode> keys;
    form.view.OnMouseDown = [&](TMouseButton, TShiftState, int x, int y) { downs.emplace_back(x, y); };
    form.view.OnMouseMove = [&](TShiftState, int x, int y) { moves.emplace_back(x, y); };
    form.view.OnMouseWheel = [&](TShiftState, int delta, int, int) { deltas.push_back(delta); };
    form.OnKeyDown = [&](TKeyCode key, TShiftState) { keys.push_back(key); };

    const QPointF at(12, 34);
    const QPointF global = nativeWindow->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(nativeWindow, &press);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(nativeWindow, &move);
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(nativeWindow, &wheel);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(nativeWindow, &home);

    EXPECT_EQ(downs, (std::vector<std::pair<int, int>>{{12, 34}}));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{12, 34}}));
    EXPECT_EQ(deltas, (std::vector<int>{120}));
    EXPECT_EQ(keys, (std::vector<TKeyCode>{vkHome}));
}

TEST(WindowInput, PublishedIntegersAreAPropertyOfTheWindow) {
    ViewForm form;
    form.Show();
    ASSERT_TRUE(WaitUntil([&] { return form.Showing(); }));
    const std::vector<std::int32_t> values{-2147483647 - 1, -1, 0, 255, 2147483647};
    form.PublishIntegers("_KZMV_TEST_VALUES", values);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, WidgetOf(form)->winId(), XInternAtom(display, "_KZMV_TEST_VALUES", False), 0,
                                 16, False, AnyPropertyType, &type, &format, &items, &after, &data),
              Success);
    EXPECT_EQ(type, XA_INTEGER);
    EXPECT_EQ(format, 32);
    ASSERT_EQ(items, values.size());
    const auto* longs = reinterpret_cast<const long*>(data);
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(std::int32_t(longs[i]), values[i]) << i;
    XFree(data);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace kzmv
