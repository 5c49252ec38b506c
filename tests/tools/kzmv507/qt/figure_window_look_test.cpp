// The real program as a user first sees it: started from another folder, it finds its bitmaps
// beside itself and shows the lit figure on blue with the banner, a grey name panel 107 pixels
// wide at the right and a grey strip 41 pixels high at the bottom, and its caption turns into
// the frame rate.
//
//   +------------------------------+---------+  0
//   | banner (x 1..379, y 2..130)  | name    |
//   |          figure              | panel   |
//   |      (centre column)         | 107 px  |
//   |           blue               |         |
//   +------------------------------+---------+  377 = 418 - 41
//   | bottom strip, 41 px                    |
//   +----------------------------------------+  418
//   0                             408       515
//
// The client area is 515 x 418: the window's 523 x 445 less Windows' standard frame.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "tests/support/running_figure.h"

namespace kzmv::e2e {
namespace {

constexpr int WindowWidth = 515, WindowHeight = 418;
constexpr int PanelWidth = 107, StripHeight = 41;
constexpr int ViewWidth = WindowWidth - PanelWidth, ViewHeight = WindowHeight - StripHeight;

class FigureWindowLook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(figure_.Ready()) << figure_.StartProblem();
        shot_ = figure_.Shot();
        ASSERT_EQ(shot_.width, WindowWidth);
        ASSERT_EQ(shot_.height, WindowHeight);
    }

    TRunningFigure figure_{KZMV_FIGURE_PROGRAM};
    TScreenshot shot_;
};

TEST_F(FigureWindowLook, ShowsTheFigureOnBlueWithBannerAndPanels) {
    EXPECT_TRUE(SavePng(shot_, ArtefactPath("start.png")));

    // The view's corners away from the banner are the background.
    struct Point {
        const char* name;
        int x, y;
    };
    const Point corners[] = {{"top right", ViewWidth - 3, 3},
                             {"bottom left", 3, ViewHeight - 3},
                             {"bottom right", ViewWidth - 3, ViewHeight - 3},
                             {"left, below the banner", 3, 140}};
    for (const Point& corner : corners) {
        SCOPED_TRACE(corner.name);
        EXPECT_TRUE(IsBackgroundBlue(shot_.At(corner.x, corner.y)));
    }

    // The figure stands in the middle of the view: its body covers the centre column below
    // the banner, and nothing is drawn under its feet.
    const int centre = ViewWidth / 2;
    int body = 0;
    for (int y = 137; y < 217; ++y) body += IsBackgroundBlue(shot_.At(centre, y)) ? 0 : 1;
    EXPECT_GE(body, 72) << "of 80 pixels of the centre column between the neck and the hips";
    for (int y = 307; y < ViewHeight; ++y) ASSERT_TRUE(IsBackgroundBlue(shot_.At(centre, y))) << "y " << y;

    // The banner's yellow name over the view's top-left part (the dot of its i reaches up to
    // y 37), and no yellow elsewhere: the logo and the figure's shoes are orange.
    int nameYellow = 0, otherYellow = 0;
    for (int y = 0; y < ViewHeight; ++y)
        for (int x = 0; x < ViewWidth; ++x) {
            const bool inName = x >= 140 && x < 372 && y >= 35 && y < 92;
            (inName ? nameYellow : otherYellow) += IsBannerYellow(shot_.At(x, y)) ? 1 : 0;
        }
    EXPECT_GT(nameYellow, 1500);
    EXPECT_LT(otherYellow, 20);
}

TEST_F(FigureWindowLook, PanelsKeepTheirSizes) {
    // Right panel: grey from the right edge to the view, below its name label.
    int panel = 0;
    while (panel < WindowWidth && IsPanelGrey(shot_.At(WindowWidth - 1 - panel, 200))) ++panel;
    EXPECT_EQ(panel, PanelWidth);
    EXPECT_TRUE(IsBackgroundBlue(shot_.At(WindowWidth - 1 - PanelWidth, 200)));
    for (int y = 40; y < WindowHeight; ++y) ASSERT_TRUE(IsPanelGrey(shot_.At(WindowWidth - 50, y))) << "y " << y;

    // Bottom strip: grey from the bottom edge to the view, across the whole width.
    int strip = 0;
    while (strip < WindowHeight && IsPanelGrey(shot_.At(5, WindowHeight - 1 - strip))) ++strip;
    EXPECT_EQ(strip, StripHeight);
    for (int x = 0; x < WindowWidth; ++x) ASSERT_TRUE(IsPanelGrey(shot_.At(x, WindowHeight - 20))) << "x " << x;

    // The name label: dark letters at the top of the right panel.
    int letters = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = ViewWidth; x < WindowWidth; ++x) {
            const TRgb c = shot_.At(x, y);
            letters += c.r < 100 && c.g < 100 && c.b < 100 ? 1 : 0;
        }
    EXPECT_GT(letters, 40);
}

TEST_F(FigureWindowLook, CaptionBecomesTheFrameRate) {
    const std::regex rate(R"([0-9]+\.[0-9] FPS)");
    std::string caption;
    // The first tick comes a second after start-up; a loaded machine may take longer.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
        caption = figure_.Caption();
        if (std::regex_match(caption, rate)) break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(std::regex_match(caption, rate)) << "caption \"" << caption << "\"";
}

}  // namespace
}  // namespace kzmv::e2e
