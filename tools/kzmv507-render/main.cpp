// kzmv507-render: the figure of the kzmv507 window, posed by motor commands, drawn into PNG
// pictures and written as a mesh for 3D tools, with no display or window system at all.
//
//   kzmv507-render 2 230 1 127 --out pose.png
//   kzmv507-render --turntable 12 --out turn_%02d.png
//   kzmv507-render - --each-command --out wave_%03d.png < wave.txt
//   kzmv507-render 11 160 --export pose.glb
//   kzmv507-render --motion motions/wave.motion --fit --out wave.gif --export wave.glb
//
// Exit codes: 0 written, 1 cannot draw or write, 2 bad options or commands.
#include <fstream>
#include <iostream>
#include <memory>

#include "core/exceptions.h"
#include "core/file_names.h"
#include "mesh_export/mesh_export.h"
#include "model_files/model_formats.h"
#include "motion_files/motion_format.h"
#include "platform/executable_folder.h"
#include "platform/pictures/gif/animated_gif.h"
#include "platform/pictures/picture_codecs.h"
#include "protocol/motor_map.h"
#include "tools/kzmv507-render/figure_renderer.h"
#include "tools/kzmv507-render/render_options.h"

namespace {

using namespace kzmv;
using namespace kzmv::render;

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;
constexpr int ExitBadUse = 2;

// Pictures of one motion: an hour's at 25 a second is 90000.
constexpr std::size_t MostMotionPictures = 100'000;

int Fail(int code, const std::string& message) {
    std::cerr << "kzmv507-render: " << message << "\n";
    return code;
}

void Warn(const std::string& warning) { std::cerr << "kzmv507-render: " << warning << "\n"; }

// Reads the commands of --commands or '-' in front of those of the command line; the message
// of the first fault, or empty.
std::string ReadCommandFile(TRenderOptions& options) {
    if (options.CommandFile.empty()) return {};
    std::ifstream file;
    if (options.CommandFile != "-") {
        file.open(options.CommandFile, std::ios::binary);
        if (!file) return "cannot read the commands file '" + options.CommandFile + "'";
    }
    std::istream& input = options.CommandFile == "-" ? std::cin : file;
    const std::string source = options.CommandFile == "-" ? "standard input" : "'" + options.CommandFile + "'";
    TCommandTextReader reader(input);
    std::vector<TMotorSetting> commands, line;
    try {
        while (reader.Next(line)) {
            for (const TMotorSetting& command : line)
                if (const std::string warning = MotorCommandWarning(command.Motor, command.Setting); !warning.empty())
                    Warn(source + ", line " + std::to_string(reader.Line()) + ": " + warning);
            commands.insert(commands.end(), line.begin(), line.end());
        }
    } catch (const ECommandInput& fault) {
        return source + ", " + fault.Message();
    }
    commands.insert(commands.end(), options.Commands.begin(), options.Commands.end());
    options.Commands = std::move(commands);
    return {};
}

std::string DataFolderOf(const TRenderOptions& options) {
    std::string folder = options.DataFolder.empty() ? ExecutableFolder().string() : options.DataFolder;
    if (!folder.empty() && !IsFolderSeparator(folder.back())) folder.push_back('/');
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    // Untied from C stdio, standard input reports a failed read instead of ending quietly.
    std::ios::sync_with_stdio(false);
    RegisterModelFileFormats();
    RegisterMeshExportFormats();
    // Bitmaps are read and pictures written through Qt's image classes: no display needed.
    RegisterPictureCodecs();
    TParseResult parsed = ParseRenderOptions(argc, argv);
    if (parsed.Options.Help) {
        std::cout << Usage;
        return ExitWritten;
    }
    if (!parsed.Error.empty()) {
        Fail(ExitBadUse, parsed.Error);
        std::cerr << "Try 'kzmv507-render --help' for more information.\n";
        return ExitBadUse;
    }
    TRenderOptions& options = parsed.Options;
    for (const std::string& warning : parsed.Warnings) Warn(warning);
    if (const std::string problem = ReadCommandFile(options); !problem.empty()) return Fail(ExitBadUse, problem);

    std::optional<TMotion> motion;
    if (!options.MotionFile.empty()) {
        try {
            motion = ReadMotionFile(options.MotionFile);
        } catch (const Exception& fault) {
            return Fail(ExitBadUse, options.MotionFile + ": " + fault.Message());
        }
    }

    const std::string dataFolder = DataFolderOf(options);
    std::unique_ptr<TFigureRenderer> renderer;
    try {
        renderer = std::make_unique<TFigureRenderer>(dataFolder, options, motion);
    } catch (const Exception& error) {
        return Fail(ExitFailed, error.Message() + " (the figure's bitmaps are read from '" + dataFolder + "')");
    }
    if (motion && options.FramesPerSecondGiven && renderer->FramesPerSecond() < options.FramesPerSecond)
        Warn("warning: the motion steps " + std::to_string(motion->StepRate) + " times a second: drawing " +
             std::to_string(renderer->FramesPerSecond()) + " pictures a second, not " +
             std::to_string(options.FramesPerSecond));
    if (renderer->MotionFrames().size() > MostMotionPictures)
        return Fail(ExitBadUse, "the motion gives " + std::to_string(renderer->MotionFrames().size()) +
                                    " pictures, more than " + std::to_string(MostMotionPictures) +
                                    ": ask for fewer with --fps");
    if (IsGifFile(options.OutFile)) {
        const std::size_t pixels =
            renderer->MotionFrames().size() * std::size_t(options.Width) * std::size_t(options.Height);
        if (pixels > MostAnimatedGifPixels)
            return Fail(ExitBadUse, "a GIF of " + std::to_string(renderer->MotionFrames().size()) + " frames of " +
                                        std::to_string(options.Width) + "x" + std::to_string(options.Height) +
                                        " is too large to colour at once: ask for fewer frames (--fps), a smaller "
                                        "--size, or numbered PNG pictures");
    }
    try {
        if (const std::string clash = renderer->OverlappingFiles(); !clash.empty()) return Fail(ExitBadUse, clash);
        renderer->Run(Warn);
    } catch (const Exception& error) {
        return Fail(ExitFailed, ErrorText(error));
    }
    return ExitWritten;
}
