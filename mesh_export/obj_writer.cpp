// Wavefront OBJ: positions, texture coordinates and normals with one number per vertex, faces
// grouped by material, and the materials in a .mtl beside it.
#include <charconv>
#include <string>

#include "mesh_export/export_files.h"

namespace kzmv::mesh_export {
namespace {

// The shortest text that reads back as the same float, locale-free.
void AppendNumber(std::string& text, float value) {
    // Same shortest round-trip form as JsonNumber, without the finiteness check.
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    // The leading space lets AppendLine join a keyword and its values. For example,
    // AppendLine(text, "vt", {0.5f, 1}) gives "vt 0.5 1\n".
    text.push_back(' ');
    text.append(digits, end);
}

void AppendLine(std::string& text, const char* keyword, std::initializer_list<float> values) {
    text += keyword;
    for (float value : values) AppendNumber(text, value);
    text.push_back('\n');
}

// pictureFiles is indexed by material number, so it needs one entry per material. An empty entry
// means the material has no picture.
std::string MaterialText(const TPosedMesh& mesh, const std::vector<std::string>& pictureFiles) {
    std::string text = "# The materials of " + mesh.Name + "\n";
    for (std::size_t i = 0; i < mesh.Materials.size(); ++i) {
        const TExportMaterial& material = mesh.Materials[i];
        const TMaterialColors& colors = material.Colors;
        text += "\nnewmtl " + material.Name + "\n";
        AppendLine(text, "Ka", {colors.Ambient[0], colors.Ambient[1], colors.Ambient[2]});
        AppendLine(text, "Kd", {colors.Diffuse[0], colors.Diffuse[1], colors.Diffuse[2]});
        AppendLine(text, "Ks", {colors.Specular[0], colors.Specular[1], colors.Specular[2]});
        AppendLine(text, "Ns", {colors.Shininess});
        // The dissolve (opacity) value comes from the diffuse colour's alpha.
        AppendLine(text, "d", {colors.Diffuse[3]});
        text += "illum 2\n";
        // Only the base name is written, because the pictures sit beside the .mtl.
        if (!pictureFiles[i].empty()) text += "map_Kd " + BaseName(pictureFiles[i]) + "\n";
    }
    return text;
}

std::string MeshText(const TPosedMesh& mesh, const std::string& materialFile) {
    // The .mtl is named by its base name, so it resolves from the folder of the .obj.
    std::string text = "# " + mesh.Name + ", posed, in scene coordinates\nmtllib " + BaseName(materialFile) + "\no " +
                       mesh.Name + "\n";
    // Writing v, vt and vn once per vertex in the same order gives vertex k's position,
    // coordinates and normal the same number, k+1.
    for (const TExportVertex& v : mesh.Vertices) AppendLine(text, "v", {v.Position.x, v.Position.y, v.Position.z});
    for (const TExportVertex& v : mesh.Vertices) AppendLine(text, "vt", {v.S, v.T});
    for (const TExportVertex& v : mesh.Vertices) AppendLine(text, "vn", {v.Normal.x, v.Normal.y, v.Normal.z});
    for (const TExportGroup& group : mesh.Groups) {
        text += "usemtl " + mesh.Materials[std::size_t(group.Material)].Name + "\n";
        // The test c + 2 < size drops a trailing incomplete triple, so 7 corners make 2 faces.
        for (std::size_t c = 0; c + 2 < group.Corners.size(); c += 3) {
            text += "f";
            // Numbers count from 1; each vertex has its own position, coordinates and normal.
            for (std::size_t k = 0; k < 3; ++k) {
                // Corner 0 is written as 1/1/1.
                const std::string n = std::to_string(group.Corners[c + k] + 1);
                text += " " + n + "/" + n + "/" + n;
            }
            text.push_back('\n');
        }
    }
    return text;
}

}  // namespace

void WriteObj(const TPosedMesh& mesh, const std::string& fileName, std::vector<std::string>& written) {
    // The pictures are written first so that their names can go into the material text. Companions
    // are added to written in this order, and the .obj itself is never added.
    const std::vector<std::string> pictureFiles = WriteMaterialPictures(mesh, fileName, written);
    const std::string materialFile = SiblingFile(fileName, ".mtl");
    WriteWholeFile(materialFile, MaterialText(mesh, pictureFiles));
    written.push_back(materialFile);
    WriteWholeFile(fileName, MeshText(mesh, materialFile));
}

}  // namespace kzmv::mesh_export
