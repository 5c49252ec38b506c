// kzmv507-bridge with the real figure program: commands from a TCP client move the figure,
// and the bridge outlives the window, answers with errors while there is none and sends to the
// next one that opens.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../bridge/socket_client.h"
#include "running_bridge.h"
#include "running_figure.h"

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
        figure->PollShots([&](const TScreenshot& s) { return CountDifferences(s, start, 0, 132, 416, 404) > 100; })
            .accepted);

    figure.reset();
    EXPECT_TRUE(WaitFor([&] { return Ask(client, "4 0") == NoWindow; })) << "the closed window was not noticed";
    EXPECT_EQ(Ask(client, "# a comment needs no window"), "ok 0");

    figure = std::make_unique<TRunningFigure>(KZMV_FIGURE_PROGRAM);
    ASSERT_TRUE(figure->Ready()) << figure->StartProblem();
    const TScreenshot reopened = figure->Shot();
    EXPECT_TRUE(WaitFor([&] { return Ask(client, "4 0") == "ok 1"; })) << "the new window was not found";
    EXPECT_EQ(Ask(client, "1 127"), "ok 1");
    EXPECT_TRUE(
        figure->PollShots([&](const TScreenshot& s) { return CountDifferences(s, reopened, 0, 132, 416, 404) > 100; })
            .accepted);

    EXPECT_TRUE(bridge.StillRunning());
    EXPECT_EQ(bridge.Stop(), 0);
}

}  // namespace
}  // namespace kzmv::e2e
