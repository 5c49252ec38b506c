// smdinfo: reads the first SMD file given into an actor as the model loading does (missing
// textures skipped), appends every further file (so a model and its animations read
// together), and prints what was read, or the error that rejected a text.
//
// Exit codes: 0 when every text was read, 1 when a text was rejected (out of memory
// included) or what was read could not be reported, 2 for bad arguments, a file that cannot
// be read, or an output that cannot be written. Every failure ends with a message and one of
// these codes.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>

#include "core/exceptions.h"
#include "model_files/model_formats.h"
#include "platform/pictures/qt/qt_picture_decoders.h"
#include "platform/scene/scene_objects.h"
#include "tools/smdinfo/model_report.h"

namespace {

using namespace kzmv;

constexpr int kRead = 0;
constexpr int kRejected = 1;
constexpr int kBadUse = 2;

bool IsReadableFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error) && std::ifstream(name, std::ios::binary).good();
}

// Reads the files in order; stops at the first rejected text.
std::optional<TReadError> ReadFiles(TActor& actor, TMaterialLibrary& library, const QStringList& files) {
    for (int i = 0; i < files.size(); ++i) {
        const std::string path = files[i].toStdString();
        // Frames and animations are named after the file name without its folder, and textures
        // are looked for beside the model as well as in the current folder.
        const QFileInfo info(files[i]);
        const std::string name = info.fileName().toStdString();
        library.SetTexturePaths(info.absolutePath().toStdString());
        try {
            TFileStream stream(path, TFileMode::fmOpenRead);
            if (i == 0)
                actor.LoadModelFromStream(name, stream);
            else
                actor.AppendModelFromStream(name, stream);
        } catch (const Exception& error) {
            return TReadError{error.ClassName(), error.Message()};
        } catch (const std::bad_alloc&) {
            // A text that needs more memory than there is is rejected like any other. What the
            // texts had built is dropped, so that there is memory to report it.
            actor.Animations().Clear();
            actor.MeshObjects().Clear();
            actor.Skeleton().ClearSkeleton();
            return TReadError{"EOutOfMemory", "Out of memory"};
        } catch (const std::exception& error) {
            return TReadError{"Exception", error.what()};
        }
    }
    return std::nullopt;
}

int Run(QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Reads SMD model texts into one actor: the first file is loaded (missing textures are skipped),\n"
        "every further file is appended, so a model and its animations read together. Prints the bones,\n"
        "stored frames, mesh objects with their face groups, materials and animations, or the error that\n"
        "rejected a text. Exit code 0: read; 1: a text was rejected (out of memory included); 2: bad arguments,\n"
        "an unreadable file or an output that cannot be written.");
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption jsonOption("json", "Print one JSON object instead of the listing.");
    const QCommandLineOption writeOption("write", "Save what was read to <OUT.smd> (only when every text was read).",
                                         "OUT.smd");
    parser.addOption(jsonOption);
    parser.addOption(writeOption);
    parser.addPositionalArgument("files", "SMD files: a model, then animations to append.", "FILE...");

    if (!parser.parse(app.arguments())) {
        std::cerr << "smdinfo: " << parser.errorText().toStdString() << "\n";
        return kBadUse;
    }
    if (parser.isSet(helpOption)) {
        std::cout << parser.helpText().toStdString();
        return kRead;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        std::cerr << "smdinfo: no file given (see --help)\n";
        return kBadUse;
    }
    for (const QString& file : files) {
        if (!IsReadableFile(file.toStdString())) {
            std::cerr << "smdinfo: cannot read " << file.toStdString() << "\n";
            return kBadUse;
        }
    }

    RegisterModelFileFormats();
    RegisterQtPictureDecoders();
    TScene scene;
    TMaterialLibrary library;
    TActor& actor = scene.Objects().AddChild(std::make_unique<TActor>());
    actor.SetMaterialLibrary(&library);
    actor.SkipMissingTextures = true;
    const std::optional<TReadError> error = ReadFiles(actor, library, files);

    std::cout << (parser.isSet(jsonOption) ? JsonReport(actor, library, error) : TextReport(actor, library, error));
    if (error) return kRejected;

    if (parser.isSet(writeOption)) {
        const std::string out = parser.value(writeOption).toStdString();
        try {
            actor.SaveModelToFile(out);
        } catch (const Exception& writeError) {
            std::cerr << "smdinfo: cannot write " << out << ": " << writeError.ClassName() << ": "
                      << writeError.Message() << "\n";
            return kBadUse;
        } catch (const std::exception& writeError) {
            std::cerr << "smdinfo: cannot write " << out << ": " << writeError.what() << "\n";
            return kBadUse;
        }
    }
    return kRead;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("smdinfo");
    try {
        return Run(app);
    } catch (const std::bad_alloc&) {
        std::cerr << "smdinfo: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "smdinfo: " << error.what() << "\n";
    }
    // Reading failed in a way the report could not tell (reading itself reports its errors).
    return kRejected;
}
