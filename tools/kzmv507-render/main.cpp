// kzmv507-render: the figure of the kzmv507 window, posed by motor commands, drawn into PNG
// pictures and written as a mesh for 3D tools, with no display or window system at all.
//
//   kzmv507-render 2 230 1 127 --out pose.png
//   kzmv507-render --turntable 12 --out turn_%02d.png
//   kzmv507-render - --each-command --out wave_%03d.png < wave.txt
//   kzmv507-render 11 160 --export pose.glb
//
// Exit codes: 0 written, 1 cannot draw or write, 2 bad options or commands.
#include <fstream>
#include <iostream>
#include <memory>

#include "core/exceptions.h"
#include "core/file_names.h"
#include "mesh_export/mesh_export.h"
#include "model_files/model_formats.h"
#include "platform/executable_folder.h"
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

    const std::string dataFolder = DataFolderOf(options);
    std::unique_ptr<TFigureRenderer> renderer;
    try {
        renderer = std::make_unique<TFigureRenderer>(dataFolder, options);
    } catch (const Exception& error) {
        return Fail(ExitFailed, error.Message() + " (the figure's bitmaps are read from '" + dataFolder + "')");
    }
    try {
        if (const std::string clash = renderer->OverlappingFiles(); !clash.empty()) return Fail(ExitBadUse, clash);
        renderer->Run();
    } catch (const Exception& error) {
        return Fail(ExitFailed, ErrorText(error));
    }
    return ExitWritten;
}
