#pragma once
// A stand-in figure window for tests of the client and kzmv507-motor: a bare X window carrying
// the figure window's class, which records the client messages it receives and can publish a
// motor state as the real window does; and the tool run with its outputs captured.
#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) would break the test framework's headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/kzmv507_protocol.h"

namespace kzmv::client_test {

using namespace std::chrono_literals;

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
        if (window_ != 0) XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    Window Id() const { return window_; }
    void Destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }

    // Waits until `expected` messages have arrived since the last call (10 s at most, as the
    // X server may deliver late on a loaded machine), and returns every one that arrived.
    std::vector<Received> Receive(std::size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (received_.size() < expected && std::chrono::steady_clock::now() < deadline) WaitForEvents(100ms);
        XSync(display_, False);
        ReadWaiting();
        return std::exchange(received_, {});
    }

    // Publishes a motor state as the figure window does; `extra` values more make it one of
    // another shape.
    void Publish(const std::vector<long>& settings, long handled, int extra = 0) {
        PublishOn(display_, window_, settings, handled, extra);
    }
    static void PublishOn(Display* display, Window window, const std::vector<long>& settings, long handled,
                          int extra = 0) {
        std::vector<long> values = settings;
        values.resize(26, long(kzmv507::MotorSettingNotSet));
        values.push_back(handled);
        values.resize(values.size() + std::size_t(extra), 0);
        XChangeProperty(display, window, XInternAtom(display, kzmv507::MotorStateProperty, False), XA_INTEGER, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(values.data()), int(values.size()));
        XSync(display, False);
    }

    // Serves as the figure window until `done`: publishes the count of messages received after
    // each batch, as the window does once per clock step.
    void ServeUntil(const std::function<bool()>& done) {
        long handled = 0;
        while (!done()) {
            WaitForEvents(20ms);
            if (received_.empty()) continue;
            handled += long(received_.size());
            received_.clear();
            Publish({}, handled);
        }
    }

private:
    void ReadWaiting() {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom_ && event.xclient.format == 32)
                received_.push_back({event.xclient.data.l[0], event.xclient.data.l[1], event.xclient.data.l[2]});
        }
    }
    void WaitForEvents(std::chrono::milliseconds limit) {
        ReadWaiting();
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, int(limit.count()));
        ReadWaiting();
    }

    Display* display_;
    Window window_;
    Atom atom_;
    std::vector<Received> received_;
};

struct ToolResult {
    int exitCode = -1;
    std::string out, err;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the tool with `input` on its standard input, unless `arguments` redirect it themselves
// ("- < /dev/zero").
inline ToolResult RunTool(const std::string& arguments, const std::string& input = "") {
    // Named after the test program's process: the client and motion tool tests run side by side.
    const std::string base = ::testing::TempDir() + "kzmv507_client_test_" + std::to_string(getpid());
    std::ofstream(base + ".in") << input;
    const std::string stdinFrom = arguments.find('<') == std::string::npos ? " <" + base + ".in" : "";
    const std::string command =
        std::string(KZMV_MOTOR_TOOL) + " " + arguments + stdinFrom + " >" + base + ".out 2>" + base + ".err";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(base + ".out"), ReadFile(base + ".err")};
}

}  // namespace kzmv::client_test
