// kzmv507-bridge with the real figure program: commands from a TCP client move the figure,
// 100,000 of them all reach the window (its published count says so) with malformed lines among
// them answered by errors, and the bridge outlives the window, answers with errors while there
// is none and sends to the next one that opens.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "client/kzmv507_client.h"

#include "tests/bridge/socket_client.h"
#include "tests/support/running_figure.h"
#include "tests/tools/kzmv507-bridge/running_bridge.h"

namespace kzmv::e2e {
namespace {

using bridge_test::TSocketClient;
using bridge_test::WaitFor;

const std::string NoWindow = "error: no figure window (class TFormKZMV507) on the display";

// Sends the line and gives the reply; empty when none came.
std::string Ask(TSocketClient& client, const std::string& line) {
    if (!client.Send(line + "\n")) return {};
    return client.ReadLine().value_or("");
}

TEST(BridgeWithTheWindow, FollowsTheWindowAwayAndBack) {
    auto figure = std::make_unique<TRunningFigure>(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(figure->Ready()) << figure->StartProblem();
    TRunningBridgeProgram bridge(KZMV_BRIDGE_PROGRAM);
    ASSERT_NE(bridge.Port(), 0) << bridge.StartProblem();
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Connected());

    const TScreenshot start = figure->Shot();
    // The right upper arm hangs down: the picture changes.
    EXPECT_EQ(Ask(client, "1 127"), "ok 1");
    EXPECT_TRUE(
        figure->PollShots([&](const TScreenshot& s) { return CountDifferences(s, start, 0, 132, 408, 377) > 100; })
            .accepted);

    figure.reset();
    EXPECT_TRUE(WaitFor([&] { return Ask(client, "4 0") == NoWindow; })) << "the closed window was not noticed";
    EXPECT_EQ(Ask(client, "# a comment needs no window"), "ok 0");

    figure = std::make_unique<TRunningFigure>(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(figure->Ready()) << figure->StartProblem();
    const TScreenshot reopened = figure->Shot();
    EXPECT_TRUE(WaitFor([&] { return Ask(client, "4 0").starts_with("ok 1"); })) << "the new window was not found";
    EXPECT_EQ(Ask(client, "1 127"), "ok 1");
    EXPECT_TRUE(
        figure->PollShots([&](const TScreenshot& s) { return CountDifferences(s, reopened, 0, 132, 408, 377) > 100; })
            .accepted);

    EXPECT_TRUE(bridge.StillRunning());
    EXPECT_EQ(bridge.Stop(), 0);
}

TEST(BridgeWithTheWindow, AHundredThousandCommandsAllReachTheWindow) {
    TRunningFigure figure(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
    TRunningBridgeProgram bridge(KZMV_BRIDGE_PROGRAM);
    ASSERT_NE(bridge.Port(), 0) << bridge.StartProblem();
    kzmv507::FigureClient observer;
    ASSERT_TRUE(observer.UseWindow(figure.Window()));
    const auto before = observer.GetMotorState();
    ASSERT_TRUE(before);

    // A line a command, as a simple client writes them, and every 1000th line a malformed one.
    constexpr int Commands = 100000;
    std::string text;
    std::array<std::int32_t, kzmv507::MotorStateMotors> last{};
    last.fill(kzmv507::MotorSettingNotSet);
    for (int i = 0; i < Commands; ++i) {
        const int motor = i % 26, setting = (i / 26) % 256;
        text += std::to_string(motor) + " " + std::to_string(setting) + "\n";
        last[std::size_t(motor)] = setting;
        if (i % 1000 == 999) text += "12 x\n";
    }
    const int faulty = Commands / 1000;
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Connected());
    // Replies are read while the lines go out: a client that reads none is read no further.
    std::thread writer([&] { EXPECT_TRUE(client.Send(text)); });
    int oks = 0, errors = 0;
    for (int i = 0; i < Commands + faulty; ++i) {
        const std::optional<std::string> reply = client.ReadLine();
        if (!reply) break;
        oks += reply->starts_with("ok 1");  // motors 4, 22 and 23 with a warning
        errors += *reply == "error: column 4: expected a setting, got 'x'";
    }
    writer.join();
    EXPECT_EQ(oks, Commands);
    EXPECT_EQ(errors, faulty);
    EXPECT_TRUE(observer.WaitUntilHandled(before->Handled + Commands, std::chrono::seconds(120)))
        << observer.ErrorText();
    const auto after = observer.GetMotorState();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Handled - before->Handled, std::uint32_t(Commands)) << "none lost, none more";
    EXPECT_EQ(after->Settings, last);
    EXPECT_TRUE(bridge.StillRunning());
    EXPECT_EQ(Ask(client, "1 127"), "ok 1");
}

TEST(BridgeWithTheWindow, GetAndSyncTellWhatTheWindowHasHandled) {
    TRunningFigure figure(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
    TRunningBridgeProgram bridge(KZMV_BRIDGE_PROGRAM);
    ASSERT_NE(bridge.Port(), 0) << bridge.StartProblem();
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(WaitFor([&] { return Ask(client, "2 200 11 0") == "ok 2"; }));
    EXPECT_EQ(Ask(client, "sync"), "ok 0");
    // Once synced, the state the window publishes holds both commands.
    const std::string state = Ask(client, "get");
    EXPECT_TRUE(state.starts_with("ok ")) << state;
    EXPECT_NE(state.find(" 2 200 "), std::string::npos) << state;
    EXPECT_NE(state.find(" 11 0 "), std::string::npos) << state;
    EXPECT_NE(state.find(" # handled "), std::string::npos) << state;
    kzmv507::FigureClient observer;
    ASSERT_TRUE(observer.UseWindow(figure.Window()));
    const auto published = observer.GetMotorState();
    ASSERT_TRUE(published);
    EXPECT_EQ(state.substr(state.find(" # handled ")), " # handled " + std::to_string(published->Handled));
}

// A day between two keys played a thousand times slower hung the bridge: no one else was
// served and SIGTERM did not end it.
TEST(BridgeProgram, ALongMotionHoldsUpNeitherOthersNorTheStop) {
    TRunningFigure figure(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(figure.Ready()) << figure.StartProblem();
    TRunningBridgeProgram bridge(KZMV_BRIDGE_PROGRAM);
    ASSERT_NE(bridge.Port(), 0) << bridge.StartProblem();
    TSocketClient player(bridge.Port());
    ASSERT_TRUE(player.Send("play speed 0.001\nrate 1000\n0 4 0\n86400000 4 1\nend\n"));
    TSocketClient other(bridge.Port());
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask(other, "1 0"), "ok 1");
    const auto answered = std::chrono::steady_clock::now() - asked;
    std::cout << "another client answered after "
              << std::chrono::duration_cast<std::chrono::microseconds>(answered).count() << " us\n";
    EXPECT_LT(answered, std::chrono::milliseconds(100));
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(bridge.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(1));
}

}  // namespace
}  // namespace kzmv::e2e
