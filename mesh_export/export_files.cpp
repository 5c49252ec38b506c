#include "mesh_export/export_files.h"

#include <filesystem>

#include "core/exceptions.h"
#include "core/streams.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {
namespace mesh_export {

std::string SiblingFile(const std::string& fileName, const std::string& extension) {
    return std::filesystem::path(fileName).replace_extension(extension).string();
}

std::string PictureFile(const std::string& fileName, int index) {
    std::filesystem::path path(fileName);
    const std::string stem = path.stem().string();
    return path.replace_filename(stem + "_" + std::to_string(index + 1) + ".png").string();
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
        if (texture.Empty()) {
            pictures.emplace_back();
            continue;
        }
        const std::string picture = PictureFile(fileName, int(i));
        WriteWholeFile(picture, EncodePicture(".png", texture));
        written.push_back(picture);
        pictures.push_back(picture);
    }
    return pictures;
}

}  // namespace mesh_export

std::optional<TExportFormat> ExportFormatOf(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (extension == ".gltf") return TExportFormat::efGltf;
    if (extension == ".glb") return TExportFormat::efGlb;
    if (extension == ".obj") return TExportFormat::efObj;
    return std::nullopt;
}

std::vector<std::string> WritePosedMesh(const TPosedMesh& mesh, const std::string& fileName) {
    const std::optional<TExportFormat> format = ExportFormatOf(fileName);
    if (!format) throw EMeshExport("Unknown mesh file extension in \"" + fileName + "\" (.gltf, .glb or .obj)");
    if (mesh.Groups.empty()) throw EMeshExport("Nothing to write: the mesh has no triangles");
    std::vector<std::string> written{fileName};
    switch (*format) {
        case TExportFormat::efGltf: mesh_export::WriteGltf(mesh, fileName, false, written); break;
        case TExportFormat::efGlb: mesh_export::WriteGltf(mesh, fileName, true, written); break;
        case TExportFormat::efObj: mesh_export::WriteObj(mesh, fileName, written); break;
    }
    return written;
}

std::vector<std::string> PosedMeshFiles(const TPosedMesh& mesh, const std::string& fileName) {
    const std::optional<TExportFormat> format = ExportFormatOf(fileName);
    std::vector<std::string> files{fileName};
    if (!format || *format == TExportFormat::efGlb) return files;
    for (std::size_t i = 0; i < mesh.Materials.size(); ++i)
        if (!mesh.Materials[i].Texture.Empty()) files.push_back(mesh_export::PictureFile(fileName, int(i)));
    files.push_back(mesh_export::SiblingFile(fileName, *format == TExportFormat::efGltf ? ".bin" : ".mtl"));
    return files;
}

}  // namespace kzmv
