#pragma once
// The figure for the benchmarks: its model text from resources/belmori.smd, and the figure read
// from it into an actor as the window reads it (without textures).
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/streams.h"
#include "meshes/actor.h"
#include "model_files/model_formats.h"

namespace kzmv::bench {

inline const std::string& FigureText() {
    static const std::string text = [] {
        // The build hands the compiler this file's full path; the text lies beside bench/.
        const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "resources" / "belmori.smd";
        TFileStream file(path.string(), TFileMode::fmOpenRead);
        return file.ReadToEnd();
    }();
    return text;
}

// The figure's text with its triangle list written `times` times over.
inline std::string FigureTextWithTrianglesRepeated(int times) {
    const std::string& text = FigureText();
    const std::size_t start = text.find("\r\ntriangles\r\n") + 13;
    const std::size_t end = text.rfind("end\r\n");
    std::string repeated = text.substr(0, start);
    for (int i = 0; i < times; ++i) repeated += text.substr(start, end - start);
    return repeated + "end\r\n";
}

// No material library: no texture is read.
inline std::unique_ptr<TActor> LoadFigure() {
    RegisterModelFileFormats();
    auto actor = std::make_unique<TActor>();
    TReadOnlyMemoryStream stream(std::as_bytes(std::span(FigureText())));
    actor->LoadModelFromStream("belmori.smd", stream);
    return actor;
}

// What a joint command on `bone` about x does to the pose: the one pose edit of the skeleton.
inline void TurnBoneAboutX(TSkeleton& skeleton, int bone, float angle) {
    TXyz rotation = skeleton.ActiveFrame().RotationList.ItemAt(bone);
    rotation.x = angle;
    skeleton.SetActiveRotation(bone, rotation);
}

}  // namespace kzmv::bench
