// figure_generator OUTPUT_ROOT [--preview SHEET.png] [--faces SHEET.png]
//
// Writes the figure's data under OUTPUT_ROOT: resources/belmori.smd,
// resources/walkhm.smd, resources/banner.bmp and data/bami*.bmp. The same
// bytes come out on every run. Optionally renders preview sheets, and prints
// what a reader sharing bit-equal corners would build.
//
// Exit codes: 0 written, 1 a file could not be written (or memory ran out),
// 2 bad arguments. --help prints the usage and writes nothing.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <variant>

#include "figure_model.h"
#include "pictures.h"
#include "preview.h"
#include "skeleton_table.h"
#include "smd_text.h"

namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
    // Binary mode keeps each "\n" as written on every platform; a failed open leaves the stream
    // failed, so the check after write also catches it.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("writeText(): cannot write " + path.string());
}

// Counts what a reader sharing bit-equal corners builds: each corner's text is cut before its
// second-last space, the part before going to the vertex set and the last two fields to the
// texture-point set, so equal texts count once.
void printSummary(const std::vector<figure::Run>& runs, const std::string& model) {
    std::set<std::string> vertices, texturePoints;
    for (const figure::Run& run : runs) {
        for (const figure::Triangle& t : run.triangles)
            for (const figure::Corner& c : t.corners) {
                const std::string line = figure::cornerLine(c);
                // The inner rfind starts just before the last space, so it finds the one before
                // it; for a line ending "a b", the cut leaves " a b" as the texture key.
                const std::size_t uv = line.rfind(' ', line.rfind(' ') - 1);
                vertices.insert(line.substr(0, uv));
                texturePoints.insert(line.substr(uv));
            }
        // The sets live across runs, so a corner text that recurs in another run is counted once,
        // while this line gives each run's own triangle count.
        std::printf("%-12s %4zu triangles\n", run.material.c_str(), run.triangles.size());
    }
    std::printf("vertices %zu, texture points %zu, model text %zu bytes, animation text %zu bytes\n", vertices.size(),
                texturePoints.size(), model.size(), figure::skeletonText().size());
}

// The three exit codes named in the usage text.
constexpr int Written = 0;
constexpr int Failed = 1;
constexpr int BadUse = 2;

struct Arguments {
    std::filesystem::path root;
    QString preview;  // empty: no sheet
    QString faces;
};

// The arguments, or the exit code when there is nothing to generate (help, or bad use).
std::variant<Arguments, int> parseArguments(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the figure's data under OUTPUT_ROOT: resources/belmori.smd, resources/walkhm.smd,\n"
        "resources/banner.bmp and data/bami*.bmp, the same bytes on every run. Exit code 0: written;\n"
        "1: a file could not be written; 2: bad arguments.");
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption previewOption("preview", "Also render the preview sheet to <SHEET.png>.", "SHEET.png");
    const QCommandLineOption facesOption("faces", "Also render the face sheet to <SHEET.png>.", "SHEET.png");
    parser.addOption(previewOption);
    parser.addOption(facesOption);
    parser.addPositionalArgument("OUTPUT_ROOT", "The folder to write resources/ and data/ under.");
    // parse() returns false on an unknown option or a missing value instead of ending the program,
    // so the message goes to standard error and the exit code is BadUse.
    if (!parser.parse(app.arguments())) {
        std::cerr << "figure_generator: " << parser.errorText().toStdString() << " (see --help)\n";
        return BadUse;
    }
    // Help prints and returns Written, so main exits with 0 before generate runs and nothing is
    // written.
    if (parser.isSet(helpOption) || parser.isSet("help-all")) {
        std::cout << parser.helpText().toStdString();
        return Written;
    }
    const QStringList positional = parser.positionalArguments();
    // No OUTPUT_ROOT or more than one is bad use.
    if (positional.size() != 1) {
        std::cerr << "figure_generator: expected one OUTPUT_ROOT (see --help)\n";
        return BadUse;
    }
    // value() is empty for an option not given, which generate reads as no sheet wanted.
    return Arguments{std::filesystem::path(positional[0].toStdString()), parser.value(previewOption),
                     parser.value(facesOption)};
}

// The folders are made first and the figure is built and checked before any file is written, so a
// triangle-count mismatch writes nothing; any throw on the way, folders included, reaches main's
// catch and gives Failed.
void generate(const Arguments& arguments) {
    const std::filesystem::path& root = arguments.root;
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
    // Five face pictures, bami103_1.bmp to bami103_5.bmp: the four named expressions and, for 5,
    // the wink over the cat mouth.
    for (int n = 1; n <= 5; ++n) figure::saveBitmap(figure::facePicture(n), data + QString("/bami103_%1.bmp").arg(n));

    const auto saveSheet = [](const QImage& sheet, const QString& file) {
        if (!sheet.save(file, "PNG")) throw std::runtime_error("cannot write preview " + file.toStdString());
    };
    // Sheets are rendered only after all data files are written, and only when their option gave a
    // file name.
    if (!arguments.preview.isEmpty()) saveSheet(figure::previewSheet(runs, 5, 1), arguments.preview);
    if (!arguments.faces.isEmpty()) saveSheet(figure::faceSheet(runs), arguments.faces);
    // The summary prints only when every earlier step succeeded.
    printSummary(runs, model);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("figure_generator");
    const std::variant<Arguments, int> parsed = parseArguments(app);
    // Help or bad use: the code from parsing is the exit code and nothing is generated.
    if (const int* code = std::get_if<int>(&parsed)) return *code;
    try {
        generate(std::get<Arguments>(parsed));
        return Written;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "figure_generator: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "figure_generator: %s\n", e.what());
    }
    return Failed;
}
