/*
 * Renders the figure without a window, writing pictures and a posed mesh. The constructor places
 * the camera and, for a motion sequence, plans its frames. Run applies the motor commands, fits
 * the camera if asked, and draws the chosen sequence: one picture, one per command, a turntable,
 * or the motion's frames as separate files or one GIF. It exports the mesh last. PlannedFiles and
 * OverlappingFiles work out the outputs without drawing, and the offscreen drawing is built only
 * for the first picture.
 */
#include "tools/kzmv507-render/figure_renderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>

#include "core/streams.h"
#include "mesh_export/mesh_export.h"
#include "motion_files/motion_schedule.h"
#include "platform/pictures/gif/animated_gif.h"
#include "platform/pictures/picture_files.h"
#include "platform/viewer/offscreen_view.h"
#include "platform/viewer/scene_viewer.h"
#include "tools/kzmv507-render/camera_fit.h"

namespace kzmv::render {
namespace {

// Keyframes of one animation: a day of motion at 1000 steps a second would be 86 million.
constexpr std::size_t MostAnimationKeys = 1'000'000;

// The motion as the renderer plays it: one pass at its own rate and speed.
TMotionSchedule OnePass(const TMotion& motion) {
    // One pass, with Speed reset to its default, whatever playback the motion itself asks for.
    TPlayback playback = PlaybackOf(motion);
    playback.Passes = 1;
    playback.Speed = {};
    return TMotionSchedule(motion, playback);
}

void WriteFile(const std::string& fileName, const std::vector<std::byte>& bytes) {
    TFileStream file(fileName, TFileMode::fmCreate);
    file.Write(bytes);
}

}  // namespace

// The window's viewer on the figure's camera, and the offscreen view it draws into; the view
// goes first, releasing the scene's graphics handles while its context is current.
struct TFigureRenderer::TDrawing {
    TDrawing(TWindowlessFigure& figure, const TRenderOptions& options)
        : view(Attach(viewer, figure, options), options.Width, options.Height) {}

    static TSceneViewer& Attach(TSceneViewer& viewer, TWindowlessFigure& figure, const TRenderOptions& options) {
        viewer.SetCamera(&figure.Camera());
        TMaterialLibrary& library = figure.MaterialLibrary();
        // The material library frees its graphics handles when the viewer announces it is
        // releasing graphics.
        viewer.OnGraphicsReleasing = [&library] { library.ReleaseGraphicsHandles(); };
        if (options.Background)
            for (std::size_t c = 0; c < 4; ++c) viewer.BackgroundColor[c] = float((*options.Background)[c]) / 255;
        return viewer;
    }

    TSceneViewer viewer;
    TOffscreenView view;
};

TXyz OrbitPosition(const TOrbit& orbit) {
    const double azimuth = orbit.AzimuthDegrees * std::numbers::pi / 180;
    const double elevation = orbit.ElevationDegrees * std::numbers::pi / 180;
    // Spherical coordinates about the origin. Azimuth 0 with elevation 0 puts the camera at (0, 0,
    // Distance), azimuth 90 puts it at (Distance, 0, 0), and elevation 90 puts it straight above.
    const double across = orbit.Distance * std::cos(elevation);
    return {float(across * std::sin(azimuth)), float(orbit.Distance * std::sin(elevation)),
            float(across * std::cos(azimuth))};
}

TFigureRenderer::TFigureRenderer(const std::string& dataFolder, const TRenderOptions& options,
                                 std::optional<TMotion> motion)
    : dataFolder_(dataFolder), options_(options), motion_(std::move(motion)), figure_(dataFolder) {
    figure_.Banner().Visible = options_.Banner;
    // Without an orbit the camera keeps the position the figure gave it.
    if (options_.Orbit) PlaceCamera(*options_.Orbit);
    if (motion_) {
        // Frames are drawn no faster than the motion's step rate: 30 asked of a motion with a step
        // rate of 20 draws 20.
        framesPerSecond_ = std::min(options_.FramesPerSecond, motion_->StepRate);
        // Only a motion sequence plans frames, so for every other sequence frames_ stays empty.
        if (options_.Sequence == TSequence::sqMotion) frames_ = render::MotionFrames(*motion_, framesPerSecond_);
    }
}

TFigureRenderer::~TFigureRenderer() = default;

std::vector<std::string> TFigureRenderer::PlannedFiles() {
    std::vector<std::string> files;
    if (!options_.OutFile.empty()) {
        int count = 0;
        switch (options_.Sequence) {
            case TSequence::sqNone: files.push_back(options_.OutFile); break;
            case TSequence::sqTurntable: count = options_.TurntablePictures; break;
            // There is a picture before the first command and one after each command, so 3
            // commands give 4 files.
            case TSequence::sqEachCommand: count = int(options_.Commands.size()) + 1; break;
            case TSequence::sqMotion:
                // A GIF collects every frame into the one file, while other formats write a file
                // per frame.
                if (IsGifFile(options_.OutFile))
                    files.push_back(options_.OutFile);
                else
                    count = int(frames_.size());
                break;
        }
        // sqNone and the GIF case leave count at 0, so they add only the single file pushed above.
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
        // Returns a message for the first repeated path, where paths are compared after being made
        // absolute and normalised. The empty string means every output is distinct.
        if (!seen.insert(path).second) return "two outputs would both write '" + file + "'";
    }
    return {};
}

void TFigureRenderer::PlaceCamera(const TOrbit& orbit) {
    const TXyz position = OrbitPosition(orbit);
    // Only the camera's position is set here.
    figure_.Camera().Position.SetPoint(position.x, position.y, position.z);
}

TTextureImage TFigureRenderer::DrawPicture() {
    // The drawing is built on the first picture, so a run that writes no pictures never creates
    // the offscreen view.
    if (!drawing_) drawing_ = std::make_unique<TDrawing>(figure_, options_);
    return drawing_->view.Render();
}

void TFigureRenderer::WritePicture(const std::string& fileName) {
    // Alpha is kept only when a background is given whose alpha is 0; otherwise the picture is
    // written opaque.
    const bool transparent = options_.Background && (*options_.Background)[3] == 0;
    WriteFile(fileName, EncodePicture(std::filesystem::path(fileName).extension().string(), DrawPicture(),
                                      transparent ? TPictureAlpha::paKept : TPictureAlpha::paDropped));
}

void TFigureRenderer::RunCommands(TWindowlessFigure& figure, std::size_t first, std::size_t end) {
    // Runs the commands in [first, end), so (i, i+1) runs exactly command i.
    for (std::size_t i = first; i < end; ++i)
        figure.MotorCommand(options_.Commands[i].Motor, options_.Commands[i].Setting);
}

void TFigureRenderer::DrawMotion() {
    TMotionSchedule schedule = OnePass(*motion_);
    // step holds the next unsent step across frames, so each step is sent once, before the first
    // frame at or after its time.
    std::optional<TMotionStep> step = schedule.Next();
    std::optional<TAnimatedGif> gif;
    if (IsGifFile(options_.OutFile)) gif.emplace(options_.Width, options_.Height);
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        // The pose the window shows at the frame's time: every step sent until then.
        for (; step && step->At <= frames_[i].At; step = schedule.Next())
            for (const TMotorSetting& setting : step->Settings) figure_.MotorCommand(setting.Motor, setting.Setting);
        // Each GIF frame carries its own delay in centiseconds, taken from the planned frame.
        if (gif)
            gif->Add(DrawPicture(), frames_[i].DelayCentiseconds);
        else
            WritePicture(SequenceFile(options_.OutFile, int(i)));
    }
    // The GIF is encoded and written once, after all its frames.
    if (gif) WriteFile(options_.OutFile, gif->Encode());
}

void TFigureRenderer::FitCamera() {
    // The poses every picture shows, on a figure of their own: the pictures start from the
    // commands' pose.
    TWindowlessFigure scout(dataFolder_);
    std::vector<TXyz> corners;
    // Adds the eight corners of the scout's current box, so the fit covers every pose that is
    // collected.
    const auto addPose = [&scout, &corners] {
        const std::array<TXyz, 8> box = BoxCorners(scout.Actor());
        corners.insert(corners.end(), box.begin(), box.end());
    };
    const std::size_t commands = options_.Commands.size();
    // For each-command sequences the starting pose and the pose after each command are collected;
    // otherwise only the pose after all commands, matching what Run draws.
    if (options_.Sequence == TSequence::sqEachCommand) {
        addPose();
        for (std::size_t i = 0; i < commands; ++i) {
            RunCommands(scout, i, i + 1);
            addPose();
        }
    } else {
        RunCommands(scout, 0, commands);
        addPose();
    }
    // A motion adds a box for every frame, stepping the scout the same way DrawMotion steps the
    // real figure.
    if (options_.Sequence == TSequence::sqMotion) {
        TMotionSchedule schedule = OnePass(*motion_);
        std::optional<TMotionStep> step = schedule.Next();
        for (const TMotionFrame& frame : frames_) {
            for (; step && step->At <= frame.At; step = schedule.Next())
                for (const TMotorSetting& setting : step->Settings) scout.MotorCommand(setting.Motor, setting.Setting);
            addPose();
        }
    }
    // Without an orbit option, the window's orbit sets the direction of view.
    TOrbit orbit = options_.Orbit.value_or(WindowOrbit());
    const TFrustum frustum = figure_.Camera().Frustum(options_.Width, options_.Height);
    double distance = 0;
    // A turntable keeps the largest distance over all its directions. With 4 pictures starting at
    // azimuth 30, the azimuths 30, 120, 210 and 300 are tried.
    const int directions = options_.Sequence == TSequence::sqTurntable ? options_.TurntablePictures : 1;
    const double start = orbit.AzimuthDegrees;
    for (int i = 0; i < directions; ++i) {
        orbit.AzimuthDegrees = start + 360.0 * i / directions;
        distance = std::max(distance, FitDistance(orbit, corners, frustum));
    }
    orbit.AzimuthDegrees = start;
    orbit.Distance = distance;
    // The stored orbit is the one Run's turntable then starts from, at the fitted distance.
    options_.Orbit = orbit;
    PlaceCamera(orbit);
}

void TFigureRenderer::Export(const std::function<void(const std::string&)>& warn) {
    // With a motion drawn, the export starts again from the commands' pose on a figure of its
    // own: the pictures have moved this one.
    std::optional<TWindowlessFigure> own;
    TWindowlessFigure* figure = &figure_;
    // Only a motion sequence has moved figure_ beyond the commands' pose, so only then is a fresh
    // figure posed for the export.
    if (motion_ && options_.Sequence == TSequence::sqMotion) {
        own.emplace(dataFolder_);
        RunCommands(*own, 0, options_.Commands.size());
        figure = &*own;
    }
    TPosedMesh mesh = SnapshotPosedMesh(figure->Actor());
    mesh.Name = "figure";
    // An animation is built only when there is a motion and the mesh has a rig to pose.
    if (motion_ && mesh.Rig) {
        TExportAnimation animation;
        animation.Name = std::filesystem::path(options_.MotionFile).stem().string();
        const auto face = [figure] { return std::pair(figure->FaceBase(), figure->FaceStrip()); };
        const auto startingFace = face();
        bool faceMoves = false;
        TMotionSchedule schedule = OnePass(*motion_);
        while (const std::optional<TMotionStep> step = schedule.Next()) {
            if (animation.Times.size() == MostAnimationKeys)
                throw EMeshExport("The motion has more than " + std::to_string(MostAnimationKeys) +
                                  " steps: too many for one animation");
            // Before its first step the motion holds the commands' pose.
            if (animation.Times.empty() && step->At.count() > 0) {
                // A key at time 0 holds the commands' pose when the motion's first step comes
                // later.
                animation.Times.push_back(0);
                animation.Poses.push_back(CaptureRigPose(figure->Actor()));
            }
            for (const TMotorSetting& setting : step->Settings) figure->MotorCommand(setting.Motor, setting.Setting);
            // Step times are in microseconds, so an At of 1500000 becomes 1.5 seconds.
            const float seconds = float(double(step->At.count()) / 1e6);
            // Steps closer than a float tells apart (late in a long motion) share a key: the later pose.
            if (!animation.Times.empty() && seconds <= animation.Times.back()) {
                // The existing key keeps its time and only its pose is replaced.
                animation.Poses.back() = CaptureRigPose(figure->Actor());
            } else {
                animation.Times.push_back(seconds);
                animation.Poses.push_back(CaptureRigPose(figure->Actor()));
            }
            // glTF cannot change a picture: the file keeps the face of the animation's start.
            if (animation.Times.size() == 1) mesh.Materials = SnapshotPosedMesh(figure->Actor()).Materials;
            // Later keys are compared with the face held before the first step, and any difference
            // sets the warning below.
            faceMoves = faceMoves || (animation.Times.size() > 1 && face() != startingFace);
        }
        if (faceMoves)
            warn("warning: glTF cannot change the face: '" + options_.ExportFile + "' keeps the motion's first face");
        mesh.Animations.push_back(std::move(animation));
    }
    if (options_.HeightMetres) {
        const float height = StandingHeight(mesh);
        // Scales so the standing height becomes the asked height: 0.3 units with 1.8 metres asked
        // scales by 6. A height of 0 or less leaves the mesh unscaled.
        if (height > 0) ScalePosedMesh(mesh, float(*options_.HeightMetres / height));
    }
    WritePosedMesh(mesh, options_.ExportFile);
}

void TFigureRenderer::Run(const std::function<void(const std::string&)>& warn) {
    const std::size_t commands = options_.Commands.size();
    // Each-command sequences run their commands one at a time below; every other sequence starts
    // with all commands applied.
    if (options_.Sequence != TSequence::sqEachCommand) RunCommands(figure_, 0, commands);
    // Fitting comes before any picture, so every picture uses the fitted camera.
    if (options_.Fit) FitCamera();
    switch (options_.Sequence) {
        case TSequence::sqNone:
            if (!options_.OutFile.empty()) WritePicture(options_.OutFile);
            break;
        case TSequence::sqEachCommand:
            WritePicture(SequenceFile(options_.OutFile, 0));
            for (std::size_t i = 0; i < commands; ++i) {
                RunCommands(figure_, i, i + 1);
                WritePicture(SequenceFile(options_.OutFile, int(i) + 1));
            }
            break;
        case TSequence::sqTurntable: {
            // With a fit, FitCamera has stored the orbit, so the turntable turns at the fitted
            // distance.
            TOrbit orbit = options_.Orbit.value_or(WindowOrbit());
            const double start = orbit.AzimuthDegrees;
            for (int i = 0; i < options_.TurntablePictures; ++i) {
                orbit.AzimuthDegrees = start + 360.0 * i / options_.TurntablePictures;
                PlaceCamera(orbit);
                WritePicture(SequenceFile(options_.OutFile, i));
            }
            break;
        }
        case TSequence::sqMotion: DrawMotion(); break;
    }
    // The export comes after all pictures; for a motion sequence it poses a figure of its own.
    if (!options_.ExportFile.empty()) Export(warn);
}

}  // namespace kzmv::render
