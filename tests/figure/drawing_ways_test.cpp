// The figure drawn without a window as kzmv507-render draws it (the window's viewer into an
// offscreen view, encoded as PNG), once with its meshes sent one call per corner and once from
// vertex arrays: over a table of poses, faces and camera positions, both give the same pixels
// and the same PNG bytes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "figure/windowless_figure.h"
#include "model_files/model_formats.h"
#include "platform/pictures/picture_codecs.h"
#include "platform/pictures/picture_files.h"
#include "platform/viewer/offscreen_view.h"
#include "platform/viewer/scene_viewer.h"

namespace kzmv {
namespace {

struct TCase {
    const char* name;
    std::vector<std::pair<int, int>> commands;  // motor, setting; run on from the case before
    TXyz camera;
    bool banner;
};

// The number of pixels that differ, and the first of them.
std::string Differences(const TTextureImage& a, const TTextureImage& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.Rgba.size() != b.Rgba.size()) return "sizes differ";
    std::size_t count = 0, first = 0;
    for (std::size_t i = 0; i < a.Rgba.size(); i += 4) {
        bool same = true;
        for (std::size_t c = 0; c < 4; ++c) same = same && a.Rgba[i + c] == b.Rgba[i + c];
        if (!same && count++ == 0) first = i / 4;
    }
    if (count == 0) return "none";
    return std::to_string(count) + " pixels, the first at x " + std::to_string(first % std::size_t(a.Width)) +
           ", row " + std::to_string(first / std::size_t(a.Width)) + " from the bottom";
}

TEST(FigureDrawingWays, ArraysGiveThePicturesOfOneCallPerCorner) {
    RegisterModelFileFormats();
    RegisterPictureCodecs();
    TWindowlessFigure figure(std::string(KZMV_SOURCE_DIR) + "/data/");
    TSceneViewer viewer;
    viewer.SetCamera(&figure.Camera());
    TMaterialLibrary& library = figure.MaterialLibrary();
    viewer.OnGraphicsReleasing = [&library] { library.ReleaseGraphicsHandles(); };
    TOffscreenView view(viewer, 408, 377);  // kzmv507-render's default size

    const TXyz front{0, 10, 60};
    const TCase cases[] = {
        {"start-up", {}, front, true},
        {"start-up without the banner", {}, front, false},
        {"arms lowered and twisted", {{1, 127}, {9, 100}, {2, 191}, {10, 40}}, front, true},
        {"elbows and knees bent", {{0, 30}, {8, 220}, {5, 60}, {13, 200}}, front, true},
        {"legs spread and swung", {{6, 90}, {14, 170}, {7, 160}, {15, 80}}, {60, 10, 0}, true},
        {"bent at the waist, head turned and nodded", {{3, 180}, {11, 40}, {12, 200}}, {-45, 30, 40}, true},
        {"lying on its back", {{19, 64}}, {0, 80, 30}, true},
        {"rolled onto its side and turned", {{19, 127}, {20, 190}, {21, 100}}, {0, -40, 45}, true},
        {"seen from behind", {{20, 127}, {21, 127}}, {0, 10, -60}, true},
        {"close up", {}, {3, 12, 18}, true},
        {"moved aside and away", {{16, 110}, {17, 140}, {18, 100}}, front, true},
        {"wide eyes and a round mouth", {{16, 127}, {17, 127}, {18, 127}, {24, 90}, {25, 90}}, {0, 14, 25}, true},
        {"eyes closed, laughing", {{24, 60}, {25, 30}}, {10, 14, 25}, true},
        {"happy eyes, a cat mouth", {{24, 30}, {25, 0}}, {-10, 14, 25}, true},
        {"far and above", {{24, 127}, {25, 127}}, {0, 150, 150}, false},
    };
    std::vector<std::byte> previous;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [motor, setting] : c.commands) figure.MotorCommand(motor, setting);
        figure.Camera().Position.SetPoint(c.camera.x, c.camera.y, c.camera.z);
        figure.Banner().Visible = c.banner;
        TTextureImage pictures[2];
        // Which way draws first alternates, so that neither sees only what the other left.
        const bool plainFirst = (&c - cases) % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool cornerByCorner = (k == 0) == plainFirst;
            viewer.CornerByCorner = cornerByCorner;
            pictures[cornerByCorner] = view.Render();
        }
        viewer.CornerByCorner = false;
        ASSERT_EQ(pictures[0].Width, 408);
        EXPECT_TRUE(pictures[0].Rgba == pictures[1].Rgba) << "differing: " << Differences(pictures[0], pictures[1]);
        const std::vector<std::byte> arraysPng = EncodePicture(".png", pictures[0]);
        EXPECT_TRUE(arraysPng == EncodePicture(".png", pictures[1]));
        // Each case shows something new.
        EXPECT_FALSE(arraysPng == previous);
        previous = arraysPng;
    }
}

}  // namespace
}  // namespace kzmv
