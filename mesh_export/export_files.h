#pragma once
// What the writers of the interchange formats share: the names of the files written beside the
// one the user named, and writing a file whole.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "mesh_export/mesh_export.h"

namespace kzmv::mesh_export {

// `fileName` with its extension replaced by `extension` (".bin", ".mtl").
std::string SiblingFile(const std::string& fileName, const std::string& extension);
// The picture of material number `index` (from 0), beside the file: its stem, its format's
// extension and index + 1 ("pose.gltf": "pose_gltf_1.png"), so that exports of one name in two
// formats keep their own pictures.
std::string PictureFile(const std::string& fileName, int index);
// The file name without its folder, as the main file refers to the files beside it.
std::string BaseName(const std::string& fileName);

// Creates or replaces the file with exactly these bytes; the stream errors when it cannot.
void WriteWholeFile(const std::string& fileName, std::span<const std::byte> bytes);
void WriteWholeFile(const std::string& fileName, const std::string& text);

// Writes each material's picture that is not empty as a PNG beside `fileName`, adding the file
// names to `written`; the result holds, per material, the written file's name or "".
std::vector<std::string> WriteMaterialPictures(const TPosedMesh& mesh, const std::string& fileName,
                                               std::vector<std::string>& written);

void WriteGltf(const TPosedMesh& mesh, const std::string& fileName, bool binary, std::vector<std::string>& written);
void WriteObj(const TPosedMesh& mesh, const std::string& fileName, std::vector<std::string>& written);

}  // namespace kzmv::mesh_export
