// The window's size under a real window manager (openbox): the client area is what the stored
// outer size, 523 x 445, leaves with Windows' standard frame, 515 x 418, whatever frame openbox
// draws, so the 3D view keeps its design size of 408 x 377 (as without a window manager, where
// the other tests see it).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/running_figure.h"

namespace kzmv::e2e {
namespace {

// The window manager as another process on the test's display, ended with the test.
class WindowManager {
public:
    WindowManager() {
        pid_ = fork();
        if (pid_ == 0) {
            execl(KZMV_OPENBOX, KZMV_OPENBOX, "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // Waits until the manager announces itself on the root window (20 s at most).
    bool Running(Display* display) {
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &items, &after, &data);
            if (data != nullptr) XFree(data);
            if (items == 1) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    pid_t pid_ = -1;
};

std::vector<long> FrameExtents(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> extents;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        items == 4)
        extents.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + 4);
    if (data != nullptr) XFree(data);
    return extents;
}

TEST(WindowManager, TheClientAreaIsTheStandardOneWhateverTheFrame) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    WindowManager manager;
    ASSERT_TRUE(manager.Running(display)) << "openbox did not start";

    TRunningFigure figure(KZMV_FIGURE_PROGRAM, 30s);
    ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
    std::vector<long> frame;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    int width = 0, height = 0;
    // The frame is reported after the window is shown; nothing is sized again then.
    for (;;) {
        frame = FrameExtents(display, figure.Window());
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, figure.Window(), &attributes);
        width = attributes.width;
        height = attributes.height;
        if (frame.size() == 4 || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(frame.size(), 4u) << "no frame reported";
    EXPECT_GT(frame[2], 0) << "a title bar";
    // A moment for a resize that should not come.
    std::this_thread::sleep_for(500ms);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, figure.Window(), &attributes);
    EXPECT_EQ(attributes.width, 515);
    EXPECT_EQ(attributes.height, 418);
    width = attributes.width;
    height = attributes.height;
    // The panels keep their sizes: the view is what remains, once the window is drawn at its
    // new size.
    const int viewWidth = width - 107, viewHeight = height - 41;
    const auto laidOut = [&](const TScreenshot& shot) {
        return shot.width == width && shot.height == height &&
               IsBackgroundBlue(shot.At(viewWidth - 2, viewHeight - 2)) && IsBackgroundBlue(shot.At(2, 150)) &&
               IsPanelGrey(shot.At(viewWidth + 2, viewHeight - 2)) &&
               IsPanelGrey(shot.At(viewWidth - 2, viewHeight + 2)) && IsPanelGrey(shot.At(2, height - 2));
    };
    const auto drawn = figure.PollShots(laidOut, 20s);
    SavePng(drawn.shot, ArtefactPath("under_window_manager.png"));
    EXPECT_TRUE(drawn.accepted) << "view " << viewWidth << " x " << viewHeight << " and its panels";
    EXPECT_EQ(viewWidth, 408);
    EXPECT_EQ(viewHeight, 377);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace kzmv::e2e
