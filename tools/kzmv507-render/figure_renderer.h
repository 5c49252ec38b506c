#pragma once
// The work of kzmv507-render: the figure without a window, posed by the commands, drawn by the
// window's viewer into an offscreen view and written as pictures, and its mesh exported.
#include <memory>
#include <string>
#include <vector>

#include "figure/windowless_figure.h"
#include "tools/kzmv507-render/render_options.h"

namespace kzmv::render {

class TFigureRenderer {
public:
    // Starts the figure as the window does, with its bitmaps from `dataFolder` (ending with a
    // separator). The errors of the figure's start-up.
    TFigureRenderer(const std::string& dataFolder, const TRenderOptions& options);
    ~TFigureRenderer();

    // The files the run would write, pictures first, then the export's.
    std::vector<std::string> PlannedFiles();
    // A message naming a file that two of the outputs would both write, or empty.
    std::string OverlappingFiles();

    // Runs the commands and writes every picture and the export. The errors of the headless
    // OpenGL (EOpenGLContextError), of encoding and of writing files.
    void Run();

private:
    void PlaceCamera(const TOrbit& orbit);
    void WritePicture(const std::string& fileName);
    void RunCommands(std::size_t first, std::size_t end);

    TRenderOptions options_;
    TWindowlessFigure figure_;
    struct TDrawing;
    std::unique_ptr<TDrawing> drawing_;  // made on the first picture
};

// The camera's position for an orbit around the origin: azimuth about +y from +z towards +x,
// elevation above the x-z plane.
TXyz OrbitPosition(const TOrbit& orbit);

}  // namespace kzmv::render
