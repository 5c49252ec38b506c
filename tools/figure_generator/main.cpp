// figure_generator OUTPUT_ROOT [--preview SHEET.png] [--faces SHEET.png]
//
// Writes the figure's data under OUTPUT_ROOT: resources/belmori.smd,
// resources/walkhm.smd, resources/banner.bmp and data/bami*.bmp. The same
// bytes come out on every run. Optionally renders preview sheets, and prints
// what a reader sharing bit-equal corners would build.
#include <QDir>
#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>

#include "figure_model.h"
#include "pictures.h"
#include "preview.h"
#include "skeleton_table.h"
#include "smd_text.h"

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("writeText(): cannot write " + path.string());
}

void printSummary(const std::vector<figure::Run>& runs, const std::string& model) {
    std::set<std::string> vertices, texturePoints;
    for (const figure::Run& run : runs) {
        for (const figure::Triangle& t : run.triangles)
            for (const figure::Corner& c : t.corners) {
                const std::string line = figure::cornerLine(c);
                const std::size_t uv = line.rfind(' ', line.rfind(' ') - 1);
                vertices.insert(line.substr(0, uv));
                texturePoints.insert(line.substr(uv));
            }
        std::printf("%-12s %4zu triangles\n", run.material.c_str(), run.triangles.size());
    }
    std::printf("vertices %zu, texture points %zu, model text %zu bytes, animation text %zu bytes\n", vertices.size(),
                texturePoints.size(), model.size(), figure::skeletonText().size());
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_ROOT [--preview SHEET.png] [--faces SHEET.png]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::filesystem::create_directories(root / "resources");
    std::filesystem::create_directories(root / "data");

    const std::vector<figure::Run> runs = figure::buildFigure();
    const std::string model = figure::modelText(runs);
    writeText(root / "resources" / "belmori.smd", model);
    writeText(root / "resources" / "walkhm.smd", figure::skeletonText());
    const QString resources = QString::fromStdString((root / "resources").string());
    const QString data = QString::fromStdString((root / "data").string());
    figure::saveBitmap(figure::bannerPicture(), resources + "/banner.bmp");
    for (const figure::NamedPicture& picture : figure::texturePictures())
        figure::saveBitmap(picture.image, data + "/" + picture.fileName);
    for (int n = 1; n <= 5; ++n) figure::saveBitmap(figure::facePicture(n), data + QString("/bami103_%1.bmp").arg(n));

    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const QImage sheet = option == "--preview" ? figure::previewSheet(runs, 5, 1)
                             : option == "--faces" ? figure::faceSheet(runs)
                                                   : QImage();
        if (sheet.isNull() || !sheet.save(QString::fromLocal8Bit(argv[i + 1]), "PNG"))
            throw std::runtime_error("cannot write preview " + std::string(argv[i + 1]));
    }
    printSummary(runs, model);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "figure_generator: %s\n", e.what());
    return 1;
}
