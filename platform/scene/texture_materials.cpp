// The texture side of the material library: texture folders, the texture-needed hook, and
// materials made from texture files.
#include <filesystem>

#include "core/exceptions.h"
#include "core/file_names.h"
#include "platform/pictures/picture_files.h"
#include "platform/scene/materials.h"

namespace kzmv {

namespace {

std::string Trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

bool IsExistingFile(const std::string& name) {
    std::error_code error;
    return std::filesystem::is_regular_file(name, error);
}

}  // namespace

void TMaterialLibrary::SetTexturePaths(const std::string& paths) {
    texturePaths_ = paths;
    textureFolders_.clear();
    std::size_t start = 0;
    while (start <= paths.size()) {
        const std::size_t end = std::min(paths.find(';', start), paths.size());
        std::string folder = Trimmed(paths.substr(start, end - start));
        if (!folder.empty()) {
            if (!IsFolderSeparator(folder.back())) folder += '/';
            textureFolders_.push_back(std::move(folder));
        }
        start = end + 1;
    }
}

TTextureImage TMaterialLibrary::ReadTexturePicture(const std::string& fileName) {
    std::string name = fileName;
    if (OnTextureNeeded) OnTextureNeeded(*this, name);
    // Rooted names ("/...", "C:\...", "\\server\...") are taken as they are; others are tried in
    // each texture folder, then in the current folder.
    if (!IsRootedFileName(name)) {
        for (const std::string& folder : textureFolders_) {
            if (IsExistingFile(folder + name)) {
                name = folder + name;
                break;
            }
        }
    }
    if (!IsExistingFile(name)) throw ETexture("Could not open file: " + fileName);
    return LoadPictureFile(name);
}

TLibMaterial& TMaterialLibrary::CreateTextureMaterial(const std::string& name, const std::string& fileName,
                                                      bool keepPicture) {
    TLibMaterial& material = Materials.Add(name);
    TTexture& texture = material.Material.Texture;
    texture.MinFilter = TMinFilter::miLinearMipmapLinear;
    texture.MagFilter = TMagFilter::maLinear;
    texture.TextureMode = TTextureMode::tmModulate;
    texture.Disabled = false;
    if (keepPicture) {
        texture.ImageClassName = "TPersistentImage";
        // On failure the material stays, its picture empty.
        if (!fileName.empty()) texture.SetImage(ReadTexturePicture(fileName));
    } else {
        texture.ImageClassName = "TPicFileImage";
        texture.PictureFileName = fileName;
    }
    return material;
}

}  // namespace kzmv
