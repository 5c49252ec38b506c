#pragma once
// The mesh of a base mesh (an actor) as it stands, posed, in scene space, and its writing to the
// interchange formats that common 3D tools open, a registry of formats by extension: glTF 2.0
// (.gltf with its .bin and textures beside it, or one .glb) and Wavefront OBJ (.obj with its .mtl
// and textures beside it).
#include <cstdint>
#include <string>
#include <vector>

#include "core/vector_geometry.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/materials.h"

namespace kzmv {

class TBaseMesh;

struct TExportVertex {
    TXyz Position;  // scene space
    TXyz Normal;    // scene space, unit length
    float S = 0;    // texture coordinates as OpenGL takes them: t = 0 at the picture's bottom row
    float T = 0;
};

struct TExportMaterial {
    std::string Name;
    TMaterialColors Colors;
    TTextureImage Texture;  // RGBA, bottom row first; empty without a texture
};

// The triangles drawn with one material: three vertex numbers each, counter-clockwise seen
// from the front.
struct TExportGroup {
    int Material = 0;  // into TPosedMesh::Materials
    std::vector<std::uint32_t> Corners;
};

struct TPosedMesh {
    std::string Name = "mesh";  // the object's name in the written files
    std::vector<TExportVertex> Vertices;
    std::vector<TExportMaterial> Materials;
    std::vector<TExportGroup> Groups;
};

// The shown mesh objects of `mesh` with their present positions and normals, carried into scene
// space by the mesh's absolute matrix. One vertex for each distinct corner of a face group (its
// mesh object, position, normal and texture-coordinate numbers), in the order in which the face
// groups, in list order, first use it. One group for each face group with a whole triangle, in
// list order; one material for each material name those groups use, in order of first use, with
// its colours and picture from the mesh's material library (a name the library does not hold
// gets the default colours and no picture). Triangle face groups only: any other primitive
// raises EMeshExport.
TPosedMesh SnapshotPosedMesh(const TBaseMesh& mesh);

// A file format the posed mesh is written in, found by the extension of the file's name. A
// format writes the named file and may write companions beside it (a buffer, a material
// library, pictures), named after it.
struct TMeshExportFormat {
    std::string Extension;  // ".gltf": lower case, with its dot
    // Writes the mesh to `fileName` and its companions, adding each companion's name to
    // `written`. The stream errors for a file that cannot be written.
    void (*Write)(const TPosedMesh& mesh, const std::string& fileName, std::vector<std::string>& written) = nullptr;
    // The companions Write writes for `fileName`, in the same order, without writing them.
    std::vector<std::string> (*Companions)(const TPosedMesh& mesh, const std::string& fileName) = nullptr;
};

// Adds a format; a later one of the same extension replaces the earlier.
void RegisterMeshExportFormat(const TMeshExportFormat& format);
// The formats of this project: glTF 2.0 (".gltf" with NAME.bin and the pictures NAME_<k>.png
// beside it, ".glb" holding everything itself) and Wavefront OBJ (".obj" with NAME.mtl and the
// same pictures).
void RegisterMeshExportFormats();
// The format of the file name's extension, ignoring case; none for an extension without one.
const TMeshExportFormat* MeshExportFormatOf(const std::string& fileName);
// ".gltf, .glb or .obj": the registered extensions, for messages.
std::string MeshExportExtensionsText();

// Writes the mesh to `fileName` in the format its extension names, and the files that go with
// it beside it. Existing files of those names are replaced. Returns the files written, the named
// one first. EMeshExport for an unknown extension or a mesh without triangles; the stream errors
// for a file that cannot be written.
std::vector<std::string> WritePosedMesh(const TPosedMesh& mesh, const std::string& fileName);
// The files WritePosedMesh writes for `fileName`, in the same order, without writing them.
std::vector<std::string> PosedMeshFiles(const TPosedMesh& mesh, const std::string& fileName);

}  // namespace kzmv
