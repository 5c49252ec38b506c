// The client library and kzmv507-motor against a stand-in figure window: a bare X window
// carrying the figure window's class, which records the client messages it receives and can
// publish a motor state as the real window does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "client/kzmv507_client.h"
#include "tests/client/stand_in_window.h"

namespace {

using namespace kzmv::client_test;
using namespace std::chrono_literals;

TEST(FigureClient, FindsTheWindowByClassAndSendsMessages) {
    StandInWindow figure;
    kzmv507::FigureClient client;
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.FindWindow());
    EXPECT_EQ(client.Window(), figure.Id());
    EXPECT_TRUE(client.SendMotorCommand(2, 200));
    EXPECT_TRUE(client.SendMotorCommand(-1, -5));
    EXPECT_TRUE(client.SendMessage(0x1234, 7, 8));
    EXPECT_TRUE(client.Sync());
    const std::vector<Received> got = figure.Receive(3);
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
    EXPECT_FALSE(client.FindWindow(200ms));
    EXPECT_EQ(client.LastError(), kzmv507::ClientError::NoWindow);
    EXPECT_FALSE(client.SendMotorCommand(2, 200));
    EXPECT_FALSE(client.UseWindow(0x3039));
    EXPECT_EQ(client.ErrorText(), "window 0x3039 does not exist");
}

int hostHandlerCalls = 0;
int HostHandler(Display*, XErrorEvent*) { return ++hostHandlerCalls, 0; }

TEST(FigureClient, ReportsAWindowThatDisappearsAndLeavesTheHostsErrorHandlerInPlace) {
    XSetErrorHandler(HostHandler);
    hostHandlerCalls = 0;
    StandInWindow figure;
    kzmv507::FigureClient client;
    ASSERT_TRUE(client.UseWindow(figure.Id()));
    EXPECT_TRUE(client.SendMotorCommand(2, 200));
    EXPECT_TRUE(client.Sync());
    const std::string id = kzmv507::WindowIdText(figure.Id());
    figure.Destroy();
    client.SendMotorCommand(2, 201);  // queued before the failure is known
    EXPECT_FALSE(client.Sync());
    EXPECT_EQ(client.LastError(), kzmv507::ClientError::WindowGone);
    EXPECT_EQ(client.ErrorText(), "window " + id + " has disappeared: commands were lost");
    EXPECT_FALSE(client.SendMotorCommand(2, 202));
    // The client's own errors never reached the host's handler, which is in place again.
    EXPECT_EQ(hostHandlerCalls, 0);
    EXPECT_EQ(XSetErrorHandler(nullptr), &HostHandler);
}

TEST(FigureClient, ReadsTheStateAndWaitsUntilTheCountIsReached) {
    StandInWindow figure;
    kzmv507::FigureClient client;
    ASSERT_TRUE(client.FindWindow());
    EXPECT_FALSE(client.GetMotorState());
    EXPECT_EQ(client.LastError(), kzmv507::ClientError::NoState);

    figure.Publish({127, 0, 200}, 7);
    const auto state = client.GetMotorState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->Handled, 7u);
    EXPECT_EQ(state->Settings[2], 200);
    EXPECT_EQ(state->Settings[3], kzmv507::MotorSettingNotSet);
    EXPECT_TRUE(client.WaitUntilHandled(7, 0ms));
    EXPECT_FALSE(client.WaitUntilHandled(8, 200ms));
    EXPECT_EQ(client.LastError(), kzmv507::ClientError::TimedOut);

    // The count wraps at 2^32: a count just past the wrap has reached a target just before it.
    figure.Publish({}, 3);
    EXPECT_TRUE(client.WaitUntilHandled(0xFFFFFFF0u, 0ms));

    // A property longer than the state is not read as one.
    figure.Publish({127}, 9, 1);
    EXPECT_FALSE(client.GetMotorState());
    EXPECT_EQ(client.LastError(), kzmv507::ClientError::NoState);
}

// The deadline was looked at only while no event waited: another program rewriting the state
// all the time kept the wait going past it.
TEST(FigureClient, TheWaitEndsAtItsDeadlineWhileTheStateKeepsChanging) {
    StandInWindow figure;
    figure.Publish({}, 1);
    std::atomic<bool> done = false;
    std::thread rewriter([&] {
        Display* display = XOpenDisplay(nullptr);
        for (long n = 0; !done; ++n) StandInWindow::PublishOn(display, figure.Id(), {n % 256}, 1);
        XCloseDisplay(display);
    });
    kzmv507::FigureClient client;
    ASSERT_TRUE(client.FindWindow());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.WaitUntilHandled(2, 300ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    done = true;
    rewriter.join();
    EXPECT_EQ(client.LastError(), kzmv507::ClientError::TimedOut);
    EXPECT_LT(waited, 3s);
}

TEST(MotorTool, SendsPairsFromArgumentsAndFromStandardInput) {
    StandInWindow figure;
    ToolResult result = RunTool("2 255 16 0xff -1 0");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<Received> got = figure.Receive(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].param1, 16);
    EXPECT_EQ(got[1].param2, 255);
    EXPECT_EQ(got[2].param1, -1);
    EXPECT_NE(result.err.find("motor -1 is outside 0..25"), std::string::npos) << result.err;

    // Comments and blank lines are skipped; a line may hold several pairs.
    result = RunTool("-", "# a pose\n11 0\n\n   # indented comment\n12 0x80  # nod\n3 1 5 2\n");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    got = figure.Receive(4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].param1, 12);
    EXPECT_EQ(got[1].param2, 128);
    EXPECT_EQ(got[3].param1, 5);
    EXPECT_EQ(got[3].param2, 2);

    result = RunTool("--window " + std::to_string(figure.Id()) + " 24 0");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(figure.Receive(1).size(), 1u);

    // A bad line stops the stream; the lines before it have been sent.
    result = RunTool("-", "3 100\n2 200 9\n4 1\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("line 2, column 7: motor 9 has no setting after it"), std::string::npos) << result.err;
    got = figure.Receive(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].param1, 3);

    // Endless input without a line break, and input that cannot be read, are faults at once.
    result = RunTool("- < /dev/zero");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "kzmv507-motor: line 1: longer than 4096 bytes\n");
    result = RunTool("- < /");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "kzmv507-motor: line 1: the input could not be read (Is a directory)\n");
    EXPECT_TRUE(figure.Receive(0).empty());
}

TEST(MotorTool, WarnsAboutSettingsOutOfRangeUnlessQuiet) {
    StandInWindow figure;
    ToolResult result = RunTool("3 300 26 5 4 1");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.err.find("setting 300 of motor 3 is outside 0..255"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("motor 26 is outside 0..25"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("motor 4 has no channel"), std::string::npos) << result.err;
    EXPECT_EQ(figure.Receive(3).size(), 3u) << "sent all the same";
    result = RunTool("--quiet 3 300 26 5");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(figure.Receive(2).size(), 2u);
}

TEST(MotorTool, ExitCodesTellWhatWentWrong) {
    struct Case {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string message;  // part of the message on standard error
    };
    const Case cases[] = {
        {"odd number of values", "2", 2,
         "kzmv507-motor: expected pairs of MOTOR SETTING, or '-'\n"
         "Try 'kzmv507-motor --help' for more information.\n"},
        {"not a number", "2 x", 2, "not a pair of whole numbers"},
        {"unknown option", "--bogus 2 3", 2,
         "kzmv507-motor: unknown option '--bogus'\n"
         "Try 'kzmv507-motor --help' for more information.\n"},
        {"an option's value", "--wait x 2 3", 2, "--wait wants a number of seconds, not 'x'\nTry"},
        {"no figure window", "2 200", 4, "no figure window (class TFormKZMV507)"},
        {"a window that does not exist", "--window 12345 2 100", 4, "window 0x3039 does not exist"},
        {"no display, named", "--display :9999 2 200", 3, "cannot open the X display ':9999'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // A mistake is told in a line or two, not buried under the whole help text.
        EXPECT_EQ(result.err.find("Usage"), std::string::npos) << result.err;
    }
    EXPECT_EQ(RunTool("-h").exitCode, 0);
    EXPECT_NE(RunTool("-h").out.find("Usage"), std::string::npos);
    const ToolResult unset = [] {
        const std::string command = std::string("env -u DISPLAY ") + KZMV_MOTOR_TOOL + " 2 200 2>&1";
        ToolResult r;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) r.err += buffer;
        const int status = pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }();
    EXPECT_EQ(unset.exitCode, 3);
    EXPECT_NE(unset.err.find("(is DISPLAY set?)"), std::string::npos) << unset.err;
}

TEST(MotorTool, RefusesToChooseAmongSeveralWindowsAndListsThem) {
    StandInWindow first, second;
    const ToolResult refused = RunTool("2 200");
    EXPECT_EQ(refused.exitCode, 4);
    EXPECT_NE(refused.err.find("2 figure windows"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(kzmv507::WindowIdText(first.Id())), std::string::npos) << refused.err;
    EXPECT_TRUE(first.Receive(0).empty());
    EXPECT_TRUE(second.Receive(0).empty());

    const ToolResult listed = RunTool("--list-windows");
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.out.find(kzmv507::WindowIdText(first.Id())), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(kzmv507::WindowIdText(second.Id())), std::string::npos) << listed.out;

    EXPECT_EQ(RunTool("--window " + kzmv507::WindowIdText(second.Id()) + " 2 200").exitCode, 0);
    EXPECT_EQ(second.Receive(1).size(), 1u);
}

TEST(MotorTool, AStreamWhoseWindowDisappearsEndsWithExitFour) {
    StandInWindow figure;
    const std::string err = ::testing::TempDir() + "kzmv507_stream.err";
    FILE* tool = popen((std::string(KZMV_MOTOR_TOOL) + " - 2>" + err).c_str(), "w");
    ASSERT_NE(tool, nullptr);
    std::fputs("2 100\n", tool);
    std::fflush(tool);
    ASSERT_EQ(figure.Receive(1).size(), 1u);
    const std::string id = kzmv507::WindowIdText(figure.Id());
    figure.Destroy();
    std::fputs("2 101\n2 102\n", tool);
    const int status = pclose(tool);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 4);
    EXPECT_NE(ReadFile(err).find("window " + id + " has disappeared"), std::string::npos) << ReadFile(err);
}

// A window that publishes no state, or one of another shape, was reported as no window at all.
TEST(MotorTool, GetFromAWindowWithoutAStateSaysSo) {
    StandInWindow figure;
    ToolResult result = RunTool("--get");
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_NE(result.err.find("publishes no motor state"), std::string::npos) << result.err;
    figure.Publish({}, 3, 5);
    result = RunTool("--get");
    EXPECT_EQ(result.exitCode, 6);
}

TEST(MotorTool, SyncWaitsForTheWindowAndGetPrintsItsState) {
    StandInWindow figure;
    // Without a published state --sync cannot tell: it says so before sending anything.
    ToolResult result = RunTool("--sync 2 200");
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.err.find("publishes no motor state"), std::string::npos) << result.err;
    EXPECT_TRUE(figure.Receive(0).empty());

    // A window that never publishes a new count: time-out.
    figure.Publish({}, 0);
    result = RunTool("--sync --sync-timeout 0.3 2 200");
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_NE(result.err.find("had handled 0 motor messages, not 1"), std::string::npos) << result.err;
    figure.Receive(1);

    // A window that handles them: the tool ends as soon as the count arrives.
    figure.Publish({}, 0);
    bool finished = false;
    std::thread tool([&] {
        result = RunTool("--sync --sync-timeout 30 2 200 11 0 12 255");
        finished = true;
    });
    figure.ServeUntil([&] { return finished; });
    tool.join();
    EXPECT_EQ(result.exitCode, 0) << result.err;

    figure.Publish({127, -1, 200}, 42);
    result = RunTool("--get");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find(": 42 motor messages handled"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n0 127 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n1 -1 "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\n# 3 not set"), std::string::npos) << result.out;
    // The printed state reads back as input: the settings that were set, nothing else.
    result = RunTool("-", result.out);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(figure.Receive(3).size(), 3u);
}

TEST(MotorTool, ListsWhatEachMotorDoesWithoutADisplay) {
    const std::string command = std::string("env -u DISPLAY ") + KZMV_MOTOR_TOOL + " --list";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(out.find("\n 0  right forearm"), std::string::npos) << out;
    EXPECT_NE(out.find("\n25  face: mouth"), std::string::npos) << out;
    EXPECT_NE(out.find("\n 4  no channel"), std::string::npos) << out;
}

}  // namespace
