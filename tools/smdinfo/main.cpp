// smdinfo: reads the first SMD file given into an actor as the model loading does (missing
// textures skipped), appends every further file (so a model and its animations read
// together), and prints what was read, or the error that rejected a text.
//
// Exit codes: 0 when every text was read, 1 when a text was rejected (out of memory
// included) or what was read could not be reported, 2 for bad arguments, a file that cannot
// be read, or an output that cannot be written. Every failure ends with a message and one of
// these codes.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/exceptions.h"
#include "model_files/model_formats.h"
#include "platform/pictures/picture_codecs.h"
#include "platform/scene/scene_objects.h"
#include "tools/smdinfo/model_report.h"
#include "tools/smdinfo/smdinfo_options.h"

namespace {

using namespace kzmv;

constexpr int Read = 0;
constexpr int Rejected = 1;
constexpr int BadUse = 2;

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
            return TReadError{error.ClassName(), ErrorText(error)};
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
    const TSmdInfoParse parse = ParseSmdInfoOptions(argc, argv);
    if (!parse.Error.empty()) {
        std::cerr << "smdinfo: " << parse.Error << "\n";
        return BadUse;
    }
    const TSmdInfoOptions& options = parse.Options;
    if (options.Help) {
        std::cout << SmdInfoUsage;
        return Read;
    }
    const std::vector<std::string>& files = options.Files;
    if (files.empty()) {
        std::cerr << "smdinfo: no file given (see --help)\n";
        return BadUse;
    }
    for (const std::string& file : files) {
        if (!IsReadableFile(file)) {
            std::cerr << "smdinfo: cannot read " << file << "\n";
            return BadUse;
        }
    }

    RegisterModelFileFormats();
    RegisterPictureCodecs();
    TScene scene;
    TMaterialLibrary library;
    TActor& actor = scene.Objects().AddChild(std::make_unique<TActor>());
    actor.SetMaterialLibrary(&library);
    actor.SkipMissingTextures = true;
    const std::optional<TReadError> error = ReadFiles(actor, library, files);

    std::cout << (options.Json ? JsonReport(actor, library, error) : TextReport(actor, library, error));
    if (error) return Rejected;

    if (options.WriteTo) {
        const std::string& out = *options.WriteTo;
        try {
            actor.SaveModelToFile(out);
        } catch (const Exception& writeError) {
            std::cerr << "smdinfo: cannot write " << out << ": " << writeError.ClassName() << ": "
                      << writeError.Message() << "\n";
            return BadUse;
        } catch (const std::exception& writeError) {
            std::cerr << "smdinfo: cannot write " << out << ": " << writeError.what() << "\n";
            return BadUse;
        }
    }
    return Read;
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
    return Rejected;
}
