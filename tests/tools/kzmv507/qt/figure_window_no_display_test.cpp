// The figure window started where it cannot show itself: with no X display, with a display that
// does not open, or on a Qt platform that shows no X11 window. Each time one line saying that it
// needs an X display and where to turn for pictures, and exit code 1: no abort, no crash.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/child_process.h"

namespace kzmv {
namespace {

TEST(FigureWindowWithoutDisplay, SaysWhatItNeedsInOneLineAndExits) {
    struct Case {
        const char* name;
        std::map<std::string, std::optional<std::string>> environment;
        const char* reason;
    };
    const Case cases[] = {
        {"no DISPLAY", {{"DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}}, "(DISPLAY is not set)"},
        {"a display that does not open",
         {{"DISPLAY", ":4987"}, {"QT_QPA_PLATFORM", std::nullopt}},
         "(the X display \":4987\" cannot be opened)"},
        {"the offscreen platform",
         {{"QT_QPA_PLATFORM", "offscreen"}},
         "(Qt's platform \"offscreen\" shows no X11 window)"},
        {"the offscreen platform without a display",
         {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", std::nullopt}},
         "(Qt's platform \"offscreen\" shows no X11 window)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TChildRun run;
        run.Program = KZMV_FIGURE_PROGRAM;
        run.Environment = c.environment;
        run.Limit = std::chrono::seconds(30);
        const testing::TChildResult result = testing::RunChild(run);
        EXPECT_EQ(result.Signal, 0) << "ended by a signal";
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, std::string("kzmv507: needs an X display ") + c.reason +
                                     "; for pictures without one use kzmv507-render\n");
        EXPECT_EQ(result.Output, "");
    }
}

}  // namespace
}  // namespace kzmv
