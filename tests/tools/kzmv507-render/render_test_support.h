#pragma once
// kzmv507-render run as a user runs it, with no display: DISPLAY removed from its environment,
// in a fresh temporary folder per test; its pictures read back through QImage.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

namespace kzmv::render_test {

namespace fs = std::filesystem;

class RenderToolTest : public testing::TemporaryFolderTest {
protected:
    // Runs the tool in the test's folder without a display.
    testing::TChildResult Render(const std::vector<std::string>& arguments, const std::string& input = "") {
        testing::TChildRun run;
        run.Program = KZMV_RENDER_TOOL;
        run.Arguments = arguments;
        run.Environment["DISPLAY"] = std::nullopt;
        run.Environment["WAYLAND_DISPLAY"] = std::nullopt;
        run.Input = input;
        run.WorkingFolder = folder_;
        return testing::RunChild(run);
    }

    fs::path File(const std::string& name) const { return folder_ / name; }

    std::string Bytes(const std::string& name) const {
        std::ifstream file(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    QImage Picture(const std::string& name) const {
        return QImage(QString::fromStdString(File(name).string())).convertToFormat(QImage::Format_RGB888);
    }
};

// Colour classes of the figure's pictures: the background is pure blue, the banner's name yellow.
inline bool IsBackgroundBlue(QRgb c) { return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) > 215; }
inline bool IsBannerYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 80; }

// Pixels where two pictures of one size differ.
inline int CountDifferences(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

}  // namespace kzmv::render_test
