// The figure window's own view, its frames read back from the view's context, once with the
// meshes sent one call per corner and once from vertex arrays: over a table of poses (through
// the form's motor commands), faces and camera positions, the pictures are the same bytes.
#include <QImage>
#include <QWidget>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/qt/qt_bridge.h"
#include "platform/viewer/qt/viewer_window.h"
#include "tests/figure_window/figure_form_fixture.h"

namespace kzmv::figure_test {
namespace {

struct TCase {
    const char* name;
    std::vector<std::pair<int, int>> commands;  // motor, setting; run on from the case before
    TXyz camera;
    bool banner;
};

// The number of pixels that differ, and the first of them.
std::string Differences(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    int count = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (count++ == 0) firstX = x, firstY = y;
        }
    }
    return std::to_string(count) + " pixels, the first at (" + std::to_string(firstX) + ", " + std::to_string(firstY) +
           ")";
}

using DrawingWaysTest = FigureFormTest;

TEST_F(DrawingWaysTest, ArraysGiveTheWindowsPicturesOfOneCallPerCorner) {
    form->Show();
    // Nothing but the commands below may move the figure between the two pictures of a case.
    form->Cadencer1->Enabled = false;
    form->Timer1->SetEnabled(false);
    App().ProcessMessages();
    QWidget* view = WidgetOf(*form->SceneViewerHost)->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(view, nullptr);

    const TXyz front{0, 10, 60};
    const TCase cases[] = {
        {"start-up", {}, front, true},
        {"arms lowered and twisted", {{1, 127}, {9, 100}, {2, 191}, {10, 40}}, front, true},
        {"elbows and knees bent", {{0, 30}, {8, 220}, {5, 60}, {13, 200}}, {20, 10, 55}, false},
        {"legs spread and swung", {{6, 90}, {14, 170}, {7, 160}, {15, 80}}, {60, 10, 0}, true},
        {"bent at the waist, head turned and nodded", {{3, 180}, {11, 40}, {12, 200}}, {-45, 30, 40}, true},
        {"lying on its back", {{19, 64}}, {0, 80, 30}, true},
        {"rolled onto its side and turned", {{19, 127}, {20, 190}, {21, 100}}, {0, -40, 45}, true},
        {"seen from behind", {{20, 127}, {21, 127}}, {0, 10, -60}, true},
        {"moved aside and away", {{16, 110}, {17, 140}, {18, 100}}, front, true},
        {"wide eyes and a round mouth", {{16, 127}, {17, 127}, {18, 127}, {24, 90}, {25, 90}}, {0, 14, 25}, true},
        {"eyes closed, laughing", {{24, 60}, {25, 30}}, {10, 14, 25}, true},
        {"happy eyes, a cat mouth, far and above", {{24, 30}, {25, 0}}, {0, 150, 150}, false},
    };
    QImage previous;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [motor, setting] : c.commands) form->HandleMotorCommand(motor, setting);
        form->Camera1->Position.SetPoint(c.camera.x, c.camera.y, c.camera.z);
        form->HUDSprite1->Visible = c.banner;
        QImage pictures[2];
        // Which way draws first alternates, so that neither sees only what the other left.
        const bool plainFirst = (&c - cases) % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool cornerByCorner = (k == 0) == plainFirst;
            form->SceneViewer1->CornerByCorner = cornerByCorner;
            pictures[cornerByCorner] = GrabViewerFrame(*view);
        }
        form->SceneViewer1->CornerByCorner = false;
        ASSERT_FALSE(pictures[0].isNull());
        ASSERT_EQ(pictures[0].format(), pictures[1].format());
        const auto bytes = [](const QImage& image) {
            return QByteArray(reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
        };
        EXPECT_TRUE(bytes(pictures[0]) == bytes(pictures[1])) << "differing: " << Differences(pictures[0], pictures[1]);
        // Each case shows something new.
        EXPECT_FALSE(pictures[0] == previous);
        previous = pictures[0];
    }
}

}  // namespace
}  // namespace kzmv::figure_test
