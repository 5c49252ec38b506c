#pragma once
// The mesh of a base mesh (an actor) as it stands, posed, in scene space, and its writing to the
// interchange formats that common 3D tools open, a registry of formats by extension: glTF 2.0
// (.gltf with its .bin and textures beside it, or one .glb) and Wavefront OBJ (.obj with its .mtl
// and textures beside it).
#include <array>
#include <cstdint>
#include <optional>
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

// The pose of a rig: each bone's place in its parent's space (in the order of
// TExportRig::Bones) and the figure's place in the scene.
struct TRigPose {
    std::vector<TXyz> BoneTranslations;
    std::vector<TQuatXyzw> BoneRotations;
    TXyz FigureTranslation;
};

struct TExportBone {
    std::string Name;
    int Parent = -1;  // into TExportRig::Bones, which lists parents first; -1 at the top
    // From scene space in the bind pose to the bone's space (row vectors, as the skeleton's
    // matrices): the inverse of the bone's bind pose carried into the scene.
    TMat44 InverseBind = IdentityMatrix;
};

// How a vertex follows the bones: up to four influences (unused ones a weight of 0 on bone 0),
// and where it stands in the bind pose, in scene space.
struct TExportSkinVertex {
    TXyz BindPosition;
    TXyz BindNormal;
    std::array<std::uint16_t, 4> Joints{};  // into TExportRig::Bones
    std::array<float, 4> Weights{};
};

// The skeleton of a skinned mesh, for formats that carry one: the bones in tree order, the
// figure's rotation and scale in the scene (its place is part of the pose), the pose the mesh
// stands in, and each vertex's influences. The skinned position of a vertex, Σ weight ×
// BindPosition × InverseBind × (the bone's pose down the tree) × (the figure's place), is the
// posed vertex of TPosedMesh::Vertices.
struct TExportRig {
    std::vector<TExportBone> Bones;
    TQuatXyzw FigureRotation;
    TXyz FigureScale{1, 1, 1};
    TRigPose Pose;
    std::vector<TExportSkinVertex> Skin;  // by vertex, as TPosedMesh::Vertices
};

// Poses of the rig at times from the start, held from each time to the next (a motion's steps).
struct TExportAnimation {
    std::string Name;
    std::vector<float> Times;  // seconds, increasing
    std::vector<TRigPose> Poses;
};

struct TPosedMesh {
    std::string Name = "mesh";  // the object's name in the written files
    std::vector<TExportVertex> Vertices;
    std::vector<TExportMaterial> Materials;
    std::vector<TExportGroup> Groups;
    // The mesh's skeleton, when it is skinned; formats without skeletons take Vertices.
    std::optional<TExportRig> Rig;
    std::vector<TExportAnimation> Animations;  // of the rig
    // Scene units to the file's (WorldScale metres a unit, say): the posed vertices are scaled,
    // the rig keeps scene units under a node of this scale.
    float WorldScale = 1;
};

// The shown mesh objects of `mesh` with their present positions and normals, carried into scene
// space by the mesh's absolute matrix. One vertex for each distinct corner of a face group (its
// mesh object, position, normal and texture-coordinate numbers), in the order in which the face
// groups, in list order, first use it. One group for each face group with a whole triangle, in
// list order; one material for each material name those groups use, in order of first use, with
// its colours and picture from the mesh's material library (a name the library does not hold
// gets the default colours and no picture). Triangle face groups only: any other primitive
// raises EMeshExport.
// A mesh whose mesh objects are skinned (TSkeletonMeshObject) and whose skeleton has bones also
// gets its rig.
TPosedMesh SnapshotPosedMesh(const TBaseMesh& mesh);
// The rig's pose as the mesh stands now, in the order of the bones its snapshot lists.
TRigPose CaptureRigPose(const TBaseMesh& mesh);
// Multiplies the mesh's size by `factor`: the posed vertices, and the world scale of the rig.
void ScalePosedMesh(TPosedMesh& mesh, float factor);
// The mesh's height standing upright, in its units: the extent along y of its bind pose when it
// has a rig, else of its posed vertices.
float StandingHeight(const TPosedMesh& mesh);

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
// The formats of this project: glTF 2.0 (".gltf" with NAME.bin and the pictures NAME_gltf_<k>.png
// beside it, ".glb" holding everything itself) and Wavefront OBJ (".obj" with NAME.mtl and the
// pictures NAME_obj_<k>.png).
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
