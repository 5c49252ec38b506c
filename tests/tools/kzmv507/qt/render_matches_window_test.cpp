// kzmv507-render against the window it draws without: the real program's 3D view on a headless
// display, and the tool's picture of the same pose made with no display at all. Both use the
// same scene and viewer and the same software rasteriser, through different window-system
// bindings (GLX straight into the window, EGL into an offscreen buffer) with the same buffer
// formats (8-bit colour, 24-bit depth): the pictures are equal pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/running_figure.h"

namespace kzmv::e2e {
namespace {

constexpr int ViewWidth = 408, ViewHeight = 377;
// For the message when they are not equal: pixels that differ at all, and pixels that differ by
// more than a few levels in a channel (a different picture rather than a different rounding).
constexpr int FewLevels = 16;

struct TComparison {
    int differentPixels = 0;
    int farPixels = 0;
    bool Equal() const { return differentPixels == 0; }
};

TComparison CompareView(const TScreenshot& window, const QImage& render) {
    TComparison result;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) {
            const TRgb w = window.At(x, y);
            const QRgb r = render.pixel(x, y);
            const int difference =
                std::max({std::abs(w.r - qRed(r)), std::abs(w.g - qGreen(r)), std::abs(w.b - qBlue(r))});
            result.differentPixels += difference > 0 ? 1 : 0;
            result.farPixels += difference > FewLevels ? 1 : 0;
        }
    return result;
}

// The tool's picture of the pose, made without a display.
QImage Render(const std::vector<std::string>& commands, const std::string& name) {
    const std::filesystem::path file = ArtefactPath(name);
    std::filesystem::create_directories(file.parent_path());
    testing::TChildRun run;
    run.Program = KZMV_RENDER_TOOL;
    run.Arguments = commands;
    run.Arguments.insert(run.Arguments.end(), {"--out", file.string()});
    run.Environment["DISPLAY"] = std::nullopt;
    const testing::TChildResult result = testing::RunChild(run);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB888);
}

class RenderMatchesWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(figure_.Ready()) << figure_.StartProblem(); }

    // Polls the window until its view equals the render, or the deadline passes.
    TComparison AwaitEqualTo(const QImage& render, const std::string& shotName) {
        TComparison last;
        const auto polled = figure_.PollShots(
            [&](const TScreenshot& shot) {
                last = CompareView(shot, render);
                return last.Equal();
            },
            5s);
        SavePng(polled.shot, ArtefactPath(shotName));
        return last;
    }

    TRunningFigure figure_{KZMV_FIGURE_PROGRAM};
};

TEST_F(RenderMatchesWindow, TheStartPoseIsTheWindowsView) {
    const QImage render = Render({}, "render_start.png");
    ASSERT_EQ(render.width(), ViewWidth);
    ASSERT_EQ(render.height(), ViewHeight);
    const TComparison comparison = AwaitEqualTo(render, "window_start.png");
    EXPECT_TRUE(comparison.Equal()) << comparison.differentPixels << " pixels differ, " << comparison.farPixels
                                    << " by more than " << FewLevels;
}

TEST_F(RenderMatchesWindow, APoseFromCommandsIsTheWindowsViewAfterThem) {
    const std::vector<std::pair<std::int32_t, std::int32_t>> commands{{2, 230}, {1, 127}, {11, 160}, {24, 255}};
    const QImage render = Render({"2", "230", "1", "127", "11", "160", "24", "255"}, "render_pose.png");
    ASSERT_TRUE(figure_.SendMotorCommands(commands));
    const TComparison comparison = AwaitEqualTo(render, "window_pose.png");
    EXPECT_TRUE(comparison.Equal()) << comparison.differentPixels << " pixels differ, " << comparison.farPixels
                                    << " by more than " << FewLevels;
}

}  // namespace
}  // namespace kzmv::e2e
