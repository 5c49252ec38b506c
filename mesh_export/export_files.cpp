/*
 * Names and writes the files of a mesh export, and keeps the export formats in a list keyed by
 * lower-case extension. WritePosedMesh finds the format of the file name's extension, checks that
 * the mesh has groups and lets that format's Write add each file it makes to the list it returns.
 * PosedMeshFiles asks the same format's Companions for those names without writing anything.
 */
#include "mesh_export/export_files.h"

#include <filesystem>

#include "core/exceptions.h"
#include "core/streams.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {
namespace {

// Only A to Z are changed, so extensions compare without case for ASCII letters only.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

}  // namespace

namespace mesh_export {

std::string SiblingFile(const std::string& fileName, const std::string& extension) {
    // For example "out/pose.gltf" with ".bin" gives "out/pose.bin".
    return std::filesystem::path(fileName).replace_extension(extension).string();
}

std::string PictureFile(const std::string& fileName, int index) {
    std::filesystem::path path(fileName);
    const std::string stem = path.stem().string();
    std::string format = path.extension().string();
    // ".GLTF" becomes "_gltf"; a name without an extension adds nothing, so "pose" with material 0
    // gives "pose_1.png".
    if (!format.empty()) format = "_" + Lower(format.substr(1));
    return path.replace_filename(stem + format + "_" + std::to_string(index + 1) + ".png").string();
}

std::string BaseName(const std::string& fileName) { return std::filesystem::path(fileName).filename().string(); }

void WriteWholeFile(const std::string& fileName, std::span<const std::byte> bytes) {
    TFileStream file(fileName, TFileMode::fmCreate);
    file.Write(bytes);
}

void WriteWholeFile(const std::string& fileName, const std::string& text) {
    WriteWholeFile(fileName, std::as_bytes(std::span(text.data(), text.size())));
}

std::vector<std::string> WriteMaterialPictures(const TPosedMesh& mesh, const std::string& fileName,
                                               std::vector<std::string>& written) {
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < mesh.Materials.size(); ++i) {
        const TTextureImage& texture = mesh.Materials[i].Texture;
        // An empty slot is kept so that entry i of the result still belongs to material i.
        if (texture.Empty()) {
            pictures.emplace_back();
            continue;
        }
        const std::string picture = PictureFile(fileName, int(i));
        // A name is added to `written` only after its write returns, so a failed write is not
        // listed.
        WriteWholeFile(picture, EncodePicture(".png", texture));
        written.push_back(picture);
        pictures.push_back(picture);
    }
    return pictures;
}

}  // namespace mesh_export

namespace {

std::vector<TMeshExportFormat>& Formats() {
    // Built on first call, so the list exists whenever a registration runs.
    static std::vector<TMeshExportFormat> formats;
    return formats;
}

// The pictures of the materials that have one, then the file of `extension`.
std::vector<std::string> PicturesAnd(const TPosedMesh& mesh, const std::string& fileName, const char* extension) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < mesh.Materials.size(); ++i)
        if (!mesh.Materials[i].Texture.Empty()) files.push_back(mesh_export::PictureFile(fileName, int(i)));
    files.push_back(mesh_export::SiblingFile(fileName, extension));
    return files;
}

}  // namespace

void RegisterMeshExportFormat(const TMeshExportFormat& format) {
    Assert(format.Write != nullptr && format.Companions != nullptr);
    std::vector<TMeshExportFormat>& formats = Formats();
    // Registering an extension again replaces the earlier entry, compared in lower case; the new
    // one goes to the end of the list.
    std::erase_if(formats, [&](const TMeshExportFormat& f) { return f.Extension == Lower(format.Extension); });
    formats.push_back(format);
    // Stored in lower case, which is what MeshExportFormatOf compares against.
    formats.back().Extension = Lower(format.Extension);
}

void RegisterMeshExportFormats() {
    RegisterMeshExportFormat(
        {".gltf",
         [](const TPosedMesh& mesh, const std::string& file, std::vector<std::string>& written) {
             mesh_export::WriteGltf(mesh, file, false, written);
         },
         [](const TPosedMesh& mesh, const std::string& file) { return PicturesAnd(mesh, file, ".bin"); }});
    RegisterMeshExportFormat({".glb",
                              [](const TPosedMesh& mesh, const std::string& file, std::vector<std::string>& written) {
                                  mesh_export::WriteGltf(mesh, file, true, written);
                              },
                              [](const TPosedMesh&, const std::string&) { return std::vector<std::string>(); }});
    RegisterMeshExportFormat({".obj", mesh_export::WriteObj, [](const TPosedMesh& mesh, const std::string& file) {
                                  return PicturesAnd(mesh, file, ".mtl");
                              }});
}

const TMeshExportFormat* MeshExportFormatOf(const std::string& fileName) {
    // ".GLB" finds ".glb"; a name without an extension gives "" and no format.
    const std::string extension = Lower(std::filesystem::path(fileName).extension().string());
    for (const TMeshExportFormat& format : Formats())
        if (format.Extension == extension) return &format;
    return nullptr;
}

std::string MeshExportExtensionsText() {
    std::string text;
    const std::vector<TMeshExportFormat>& formats = Formats();
    for (std::size_t i = 0; i < formats.size(); ++i)
        text += (i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].Extension;
    return text;
}

std::vector<std::string> WritePosedMesh(const TPosedMesh& mesh, const std::string& fileName) {
    const TMeshExportFormat* format = MeshExportFormatOf(fileName);
    if (format == nullptr)
        throw EMeshExport("Unknown mesh file extension in \"" + fileName + "\" (" + MeshExportExtensionsText() + ")");
    if (mesh.Groups.empty()) throw EMeshExport("Nothing to write: the mesh has no triangles");
    // The main file is listed first, before Write adds any companions.
    std::vector<std::string> written{fileName};
    format->Write(mesh, fileName, written);
    return written;
}

std::vector<std::string> PosedMeshFiles(const TPosedMesh& mesh, const std::string& fileName) {
    // An unknown extension gives the name alone.
    std::vector<std::string> files{fileName};
    if (const TMeshExportFormat* format = MeshExportFormatOf(fileName)) {
        const std::vector<std::string> companions = format->Companions(mesh, fileName);
        files.insert(files.end(), companions.begin(), companions.end());
    }
    return files;
}

}  // namespace kzmv
