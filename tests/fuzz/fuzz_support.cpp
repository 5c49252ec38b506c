/*
 * Reads files below the source tree and builds the fuzz targets' shared figure once per process:
 * the model is loaded first, then the walk animation is appended to it.
 */
#include "tests/fuzz/fuzz_support.h"

#include <memory>

#include "model_files/model_formats.h"

namespace kzmv::fuzz {

std::string SourceFile(const std::string& relativePath) {
    TFileStream file(std::string(KZMV_SOURCE_DIR) + "/" + relativePath, TFileMode::fmOpenRead);
    return file.ReadToEnd();
}

TActor& Figure() {
    // A function-local static, so the lambda runs only on the first call; every later call returns
    // the same actor, and changes made by one input carry over to the next.
    static const std::unique_ptr<TActor> figure = [] {
        RegisterModelFileFormats();
        auto actor = std::make_unique<TActor>();
        const std::string model = SourceFile("resources/belmori.smd");
        const std::string animation = SourceFile("resources/walkhm.smd");
        TReadOnlyMemoryStream modelStream(std::as_bytes(std::span(model)));
        actor->LoadModelFromStream("belmori.smd", modelStream);
        TReadOnlyMemoryStream animationStream(std::as_bytes(std::span(animation)));
        // Appended rather than loaded, so the model read just before is kept.
        actor->AppendModelFromStream("walkhm.smd", animationStream);
        actor->AnimationMode = TActorAnimationMode::aamNone;
        return actor;
    }();
    return *figure;
}

}  // namespace kzmv::fuzz
