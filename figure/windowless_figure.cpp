/*
 * Runs the window's scene and motor channel without any window. The object is its own
 * TMotorTargets, so motor commands reach its actor, its skeleton and its face indices directly.
 * The face texture is composed from pictures in the data folder and put into the library's face
 * material.
 */
#include "figure/windowless_figure.h"

#include "core/file_names.h"
#include "figure/face_pictures.h"
#include "skeleton/skeleton.h"

namespace kzmv {

// library_ is declared before scene_, so it already exists when BuildFigureScene receives it.
TWindowlessFigure::TWindowlessFigure(std::string dataFolder)
    : dataFolder_(std::move(dataFolder)), scene_(BuildFigureScene(library_)) {
    // Texture names of the model are relative; they are looked up in the data folder instead
    // of the current one.
    library_.OnTextureNeeded = [this](TMaterialLibrary&, std::string& fileName) {
        // The handler is set before LoadFigure, which reads every texture as it loads.
        if (!IsRootedFileName(fileName)) fileName = dataFolder_ + fileName;
    };
    TActor& actor = Actor();
    LoadFigure(actor);
    AppendReferenceFrame(actor);
    // With frame stepping stopped, the pose changes only through motor commands.
    actor.AnimationMode = TActorAnimationMode::aamNone;
    ComposeFace(faceBaseIndex_, faceStripIndex_);
}

TWindowlessFigure::~TWindowlessFigure() = default;

void TWindowlessFigure::MotorCommand(std::int32_t motor, std::int32_t setting) {
    HandleMotorCommand(motor, setting, *this);
}

TSkeleton* TWindowlessFigure::Skeleton() { return &Actor().Skeleton(); }

void TWindowlessFigure::SetActorPosition(int axis, float value) {
    TCoordinates& position = Actor().Position;
    if (axis == 0) position.SetX(value);
    if (axis == 1) position.SetY(value);
    if (axis == 2) position.SetZ(value);
}

void TWindowlessFigure::ComposeFace(std::int32_t base, std::int32_t strip) {
    // The face channel may already have stored an index outside 1..5. For example, a setting of
    // 300 gives a step of 5 and a base of 0; no face is composed then.
    if (!IsFacePicture(base) || !IsFacePicture(strip)) return;
    TTextureImage face = ComposeFacePicture(dataFolder_, base, strip);
    // If there is no face material, the composed picture is discarded.
    if (TLibMaterial* material = library_.FindMaterialByName(FaceMaterialName)) {
        material->Material.Texture.SetImage(std::move(face));
        Actor().SignalChange();
    }
}

}  // namespace kzmv
