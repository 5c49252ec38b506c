#pragma once
// The work of kzmv507-render: the figure without a window, posed by the commands and moved by a
// motion, drawn by the window's viewer into an offscreen view and written as pictures, and its
// mesh exported.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "figure/windowless_figure.h"
#include "motion_files/motion_format.h"
#include "tools/kzmv507-render/motion_frames.h"
#include "tools/kzmv507-render/render_options.h"

namespace kzmv::render {

class TFigureRenderer {
public:
    // Starts the figure as the window does, with its bitmaps from `dataFolder` (ending with a
    // separator); `motion` is the one --motion names, read. The errors of the figure's start-up.
    TFigureRenderer(const std::string& dataFolder, const TRenderOptions& options, std::optional<TMotion> motion);
    ~TFigureRenderer();

    // The files the run would write, pictures first, then the export's.
    std::vector<std::string> PlannedFiles();
    // A message naming a file that two of the outputs would both write, or empty.
    std::string OverlappingFiles();
    // The frames drawn of the motion (none without one), at the rate they are drawn.
    const std::vector<TMotionFrame>& MotionFrames() const { return frames_; }
    int FramesPerSecond() const { return framesPerSecond_; }

    // Runs the commands and the motion and writes every picture and the export. The errors of
    // the headless OpenGL (EOpenGLContextError), of encoding and of writing files. `warn` gets
    // what the user should know of the export (a face the animation cannot change).
    void Run(const std::function<void(const std::string&)>& warn);

private:
    void PlaceCamera(const TOrbit& orbit);
    TTextureImage DrawPicture();
    void WritePicture(const std::string& fileName);
    void RunCommands(TWindowlessFigure& figure, std::size_t first, std::size_t end);
    void DrawMotion();
    void FitCamera();
    void Export(const std::function<void(const std::string&)>& warn);

    std::string dataFolder_;
    TRenderOptions options_;
    std::optional<TMotion> motion_;
    int framesPerSecond_ = 0;
    std::vector<TMotionFrame> frames_;
    TWindowlessFigure figure_;
    struct TDrawing;
    std::unique_ptr<TDrawing> drawing_;  // made on the first picture
};

// The camera's position for an orbit around the origin: azimuth about +y from +z towards +x,
// elevation above the x-z plane.
TXyz OrbitPosition(const TOrbit& orbit);

}  // namespace kzmv::render
