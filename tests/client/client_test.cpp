// The client library and kzmv507-motor against a stand-in figure window: a bare X window
// carrying the figure window's class, which records the client messages it receives.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) would break the test framework's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/kzmv507_client.h"

namespace {

struct Received {
    long number, param1, param2;
};

class StandInWindow {
public:
    StandInWindow() {
        display_ = XOpenDisplay(nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        XClassHint hint{const_cast<char*>("kzmv507"), const_cast<char*>("TFormKZMV507")};
        XSetClassHint(display_, window_, &hint);
        XMapWindow(display_, window_);
        XSync(display_, False);
        atom_ = XInternAtom(display_, "_WINDOW_MESSAGE", False);
    }
    ~StandInWindow() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Window Id() const { return window_; }
    // Every client message of the figure's kind that has arrived, in order.
    std::vector<Received> Drain() {
        XSync(display_, False);
        std::vector<Received> got;
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom_ && event.xclient.format == 32)
                got.push_back({event.xclient.data.l[0], event.xclient.data.l[1], event.xclient.data.l[2]});
        }
        return got;
    }

private:
    Display* display_;
    Window window_;
    Atom atom_;
};

// Runs the tool with `input` on its standard input; returns its exit code.
int RunTool(const std::string& arguments, const std::string& input = "") {
    const std::string command =
        "printf '" + input + "' | " + std::string(KZMV_MOTOR_TOOL) + " " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FigureClient, FindsTheWindowByClassAndSendsMessages) {
    StandInWindow figure;
    kzmv507::FigureClient client;
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.FindWindow());
    EXPECT_EQ(client.Window(), figure.Id());
    EXPECT_TRUE(client.SendMotorCommand(2, 200));
    EXPECT_TRUE(client.SendMotorCommand(-1, -5));
    EXPECT_TRUE(client.SendMessage(0x1234, 7, 8));
    client.Flush();
    const std::vector<Received> got = figure.Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].number, 0x1401);
    EXPECT_EQ(got[0].param1, 2);
    EXPECT_EQ(got[0].param2, 200);
    EXPECT_EQ(got[1].param1, -1);
    EXPECT_EQ(got[1].param2, -5);
    EXPECT_EQ(got[2].number, 0x1234);
}

TEST(FigureClient, WithoutTheWindowFindsNothingAndSendsNothing) {
    kzmv507::FigureClient client;
    ASSERT_TRUE(client.Connected());
    EXPECT_FALSE(client.FindWindow(std::chrono::milliseconds(200)));
    EXPECT_FALSE(client.SendMotorCommand(2, 200));
}

TEST(MotorTool, SendsPairsFromArgumentsAndFromStandardInput) {
    StandInWindow figure;
    EXPECT_EQ(RunTool("2 255 16 255 -1 0"), 0);
    std::vector<Received> got = figure.Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].param1, 16);
    EXPECT_EQ(got[2].param1, -1);

    EXPECT_EQ(RunTool("-", "11 0\\n\\n12 255\\n"), 0);
    got = figure.Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].param1, 12);
    EXPECT_EQ(got[1].param2, 255);

    EXPECT_EQ(RunTool("--window " + std::to_string(figure.Id()) + " 24 0"), 0);
    EXPECT_EQ(figure.Drain().size(), 1u);

    // A bad line stops the stream; the lines before it have been sent.
    EXPECT_EQ(RunTool("-", "3 100\\n2 200 9\\n4 1\\n"), 2);
    got = figure.Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].param1, 3);
}

TEST(MotorTool, ExitCodesTellWhatWentWrong) {
    struct Case {
        const char* name;
        std::string arguments;
        std::string input;
        int exitCode;
    };
    const Case cases[] = {
        {"odd number of values", "2", "", 2},           {"not a number", "2 x", "", 2},
        {"unknown option", "--bogus 2 3", "", 2},       {"no figure window", "2 200", "", 4},
        {"no display", "--display :9999 2 200", "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunTool(c.arguments, c.input), c.exitCode);
    }
}

}  // namespace
