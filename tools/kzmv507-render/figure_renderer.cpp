#include "tools/kzmv507-render/figure_renderer.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "core/streams.h"
#include "mesh_export/mesh_export.h"
#include "platform/pictures/picture_files.h"
#include "platform/viewer/offscreen_view.h"
#include "platform/viewer/scene_viewer.h"

namespace kzmv::render {

// The window's viewer on the figure's camera, and the offscreen view it draws into; the view
// goes first, releasing the scene's graphics handles while its context is current.
struct TFigureRenderer::TDrawing {
    TDrawing(TWindowlessFigure& figure, int width, int height) : view(Attach(viewer, figure), width, height) {}

    static TSceneViewer& Attach(TSceneViewer& viewer, TWindowlessFigure& figure) {
        viewer.SetCamera(&figure.Camera());
        TMaterialLibrary& library = figure.MaterialLibrary();
        viewer.OnGraphicsReleasing = [&library] { library.ReleaseGraphicsHandles(); };
        return viewer;
    }

    TSceneViewer viewer;
    TOffscreenView view;
};

TXyz OrbitPosition(const TOrbit& orbit) {
    const double azimuth = orbit.AzimuthDegrees * std::numbers::pi / 180;
    const double elevation = orbit.ElevationDegrees * std::numbers::pi / 180;
    const double across = orbit.Distance * std::cos(elevation);
    return {float(across * std::sin(azimuth)), float(orbit.Distance * std::sin(elevation)),
            float(across * std::cos(azimuth))};
}

TFigureRenderer::TFigureRenderer(const std::string& dataFolder, const TRenderOptions& options)
    : options_(options), figure_(dataFolder) {
    figure_.Banner().Visible = options_.Banner;
    if (options_.Orbit) PlaceCamera(*options_.Orbit);
}

TFigureRenderer::~TFigureRenderer() = default;

std::vector<std::string> TFigureRenderer::PlannedFiles() {
    std::vector<std::string> files;
    if (!options_.OutFile.empty()) {
        const int count = options_.Sequence == TSequence::sqTurntable     ? options_.TurntablePictures
                          : options_.Sequence == TSequence::sqEachCommand ? int(options_.Commands.size()) + 1
                                                                          : 0;
        if (options_.Sequence == TSequence::sqNone) files.push_back(options_.OutFile);
        for (int i = 0; i < count; ++i) files.push_back(SequenceFile(options_.OutFile, i));
    }
    if (!options_.ExportFile.empty()) {
        // The materials and their pictures are those of the start: commands change only the pose
        // and the face picture.
        for (const std::string& file : PosedMeshFiles(SnapshotPosedMesh(figure_.Actor()), options_.ExportFile))
            files.push_back(file);
    }
    return files;
}

std::string TFigureRenderer::OverlappingFiles() {
    std::set<std::filesystem::path> seen;
    for (const std::string& file : PlannedFiles()) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(file, error).lexically_normal();
        if (!seen.insert(path).second) return "two outputs would both write '" + file + "'";
    }
    return {};
}

void TFigureRenderer::PlaceCamera(const TOrbit& orbit) {
    const TXyz position = OrbitPosition(orbit);
    figure_.Camera().Position.SetPoint(position.x, position.y, position.z);
}

void TFigureRenderer::WritePicture(const std::string& fileName) {
    if (!drawing_) drawing_ = std::make_unique<TDrawing>(figure_, options_.Width, options_.Height);
    const std::vector<std::byte> bytes =
        EncodePicture(std::filesystem::path(fileName).extension().string(), drawing_->view.Render());
    TFileStream file(fileName, TFileMode::fmCreate);
    file.Write(bytes);
}

void TFigureRenderer::RunCommands(std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i)
        figure_.MotorCommand(options_.Commands[i].Motor, options_.Commands[i].Setting);
}

void TFigureRenderer::Run() {
    const std::size_t commands = options_.Commands.size();
    switch (options_.Sequence) {
        case TSequence::sqNone:
            RunCommands(0, commands);
            if (!options_.OutFile.empty()) WritePicture(options_.OutFile);
            break;
        case TSequence::sqEachCommand:
            WritePicture(SequenceFile(options_.OutFile, 0));
            for (std::size_t i = 0; i < commands; ++i) {
                RunCommands(i, i + 1);
                WritePicture(SequenceFile(options_.OutFile, int(i) + 1));
            }
            break;
        case TSequence::sqTurntable: {
            RunCommands(0, commands);
            TOrbit orbit = options_.Orbit.value_or(WindowOrbit());
            const double start = orbit.AzimuthDegrees;
            for (int i = 0; i < options_.TurntablePictures; ++i) {
                orbit.AzimuthDegrees = start + 360.0 * i / options_.TurntablePictures;
                PlaceCamera(orbit);
                WritePicture(SequenceFile(options_.OutFile, i));
            }
            break;
        }
    }
    if (!options_.ExportFile.empty()) {
        TPosedMesh mesh = SnapshotPosedMesh(figure_.Actor());
        mesh.Name = "figure";
        WritePosedMesh(mesh, options_.ExportFile);
    }
}

}  // namespace kzmv::render
