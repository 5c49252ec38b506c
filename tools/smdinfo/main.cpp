// smdinfo: reads the first SMD file given into an actor as the model loading does (missing
// textures skipped), appends every further file (so a model and its animations read
// together), and prints what was read, or the error that rejected a text.
//
// Exit codes: 0 when every text was read, 1 when a text was rejected (out of memory
// included) or what was read could not be reported, 2 for bad arguments, a file that cannot
// be read, or an output that cannot be written. Every failure ends with a message and one of
// these codes.
#include <getopt.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "model_files/model_formats.h"
#ifdef _WIN32
#include "platform/pictures/win32/win32_picture_decoders.h"
#else
#include "platform/pictures/qt/qt_picture_decoders.h"
#endif
#include "platform/scene/scene_objects.h"
#include "tools/smdinfo/model_report.h"

namespace {

using namespace kzmv;

constexpr int kRead = 0;
constexpr int kRejected = 1;
constexpr int kBadUse = 2;

const char* const Usage =
    "Usage: smdinfo [--json] [--write OUT.smd] FILE...\n"
    "Reads SMD model texts into one actor: the first file is loaded (missing textures are skipped),\n"
    "every further file is appended, so a model and its animations read together. Prints the bones,\n"
    "stored frames, mesh objects with their face groups, materials and animations, or the error that\n"
    "rejected a text. Exit code 0: read; 1: a text was rejected (out of memory included); 2: bad arguments,\n"
    "an unreadable file or an output that cannot be written.\n"
    "  --json           print one JSON object instead of the listing\n"
    "  --write OUT.smd  save what was read to OUT.smd (only when every text was read)\n"
    "  -h, --help       show this text\n";

struct TOptions {
    bool Help = false;
    bool Json = false;
    std::optional<std::string> WriteTo;
    std::vector<std::string> Files;
};

void RegisterPictureDecoders() {
#ifdef _WIN32
    RegisterWin32PictureDecoders();
#else
    RegisterQtPictureDecoders();
#endif
}

// The command line through getopt_long; nullopt (after a message) for a bad one.
std::optional<TOptions> ParseOptions(int argc, char** argv) {
    const option options[] = {{"json", no_argument, nullptr, 'j'},
                              {"write", required_argument, nullptr, 'w'},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    TOptions parsed;
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
        switch (c) {
            case 'j': parsed.Json = true; break;
            case 'w': parsed.WriteTo = optarg; break;
            case 'h': parsed.Help = true; return parsed;
            case ':': std::cerr << "smdinfo: Missing value after '" << argv[optind - 1] << "'.\n"; return std::nullopt;
            default: std::cerr << "smdinfo: Unknown option '" << argv[optind - 1] << "'.\n"; return std::nullopt;
        }
    }
    parsed.Files.assign(argv + optind, argv + argc);
    return parsed;
}

bool IsReadableFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error) && std::ifstream(name, std::ios::binary).good();
}

// Reads the files in order; stops at the first rejected text.
std::optional<TReadError> ReadFiles(TActor& actor, TMaterialLibrary& library, const std::vector<std::string>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i];
        // Frames and animations are named after the file name without its folder, and textures
        // are looked for beside the model as well as in the current folder.
        const std::filesystem::path file(path);
        const std::string name = file.filename().string();
        library.SetTexturePaths(std::filesystem::absolute(file).parent_path().string());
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

int Run(int argc, char** argv) {
    const std::optional<TOptions> parsed = ParseOptions(argc, argv);
    if (!parsed) return kBadUse;
    if (parsed->Help) {
        std::cout << Usage;
        return kRead;
    }
    const std::vector<std::string>& files = parsed->Files;
    if (files.empty()) {
        std::cerr << "smdinfo: no file given (see --help)\n";
        return kBadUse;
    }
    for (const std::string& file : files) {
        if (!IsReadableFile(file)) {
            std::cerr << "smdinfo: cannot read " << file << "\n";
            return kBadUse;
        }
    }

    RegisterModelFileFormats();
    RegisterPictureDecoders();
    TScene scene;
    TMaterialLibrary library;
    TActor& actor = scene.Objects().AddChild(std::make_unique<TActor>());
    actor.SetMaterialLibrary(&library);
    actor.SkipMissingTextures = true;
    const std::optional<TReadError> error = ReadFiles(actor, library, files);

    std::cout << (parsed->Json ? JsonReport(actor, library, error) : TextReport(actor, library, error));
    if (error) return kRejected;

    if (parsed->WriteTo) {
        const std::string& out = *parsed->WriteTo;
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
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "smdinfo: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "smdinfo: " << error.what() << "\n";
    }
    // Reading failed in a way the report could not tell (reading itself reports its errors).
    return kRejected;
}
