#pragma once
// The scene object that owns mesh objects and a skeleton: it draws the mesh objects with the
// materials of a library, flips face winding on request, caches its bounds, centres loaded
// models, answers ray and silhouette queries, and loads, appends and saves model data.
#include <memory>
#include <string>
#include <vector>

#include "meshes/mesh_objects.h"
#include "platform/scene/scene_objects.h"
#include "skeleton/skeleton.h"

namespace kzmv {

class TMaterialLibrary;
class TVectorFile;

enum class TMeshNormalsOrientation : std::uint8_t { mnoDefault = 0, mnoInvert = 1 };

enum TMeshAutoCentering : std::uint8_t {
    macCenterX = 1 << 0,
    macCenterY = 1 << 1,
    macCenterZ = 1 << 2,
    macUseBarycenter = 1 << 3,
};
using TMeshAutoCenterings = std::uint8_t;

struct TSilhouetteParameters {
    TXyz SeenFrom;  // the viewpoint, in the mesh's local space
    bool CappingRequired = false;
};

// Edges of a silhouette as pairs of positions in the mesh's local space.
struct TSilhouette {
    std::vector<TXyz> Vertices;
    std::vector<int> Indices;  // two per edge
};

class TBaseMesh : public TSceneObject, public TSkeletonOwner {
public:
    TBaseMesh();
    ~TBaseMesh() override;

    TMeshObjectList& MeshObjects() { return *meshObjects_; }
    const TMeshObjectList& MeshObjects() const { return *meshObjects_; }
    TSkeleton& Skeleton() { return *skeleton_; }
    const TSkeleton& Skeleton() const { return *skeleton_; }

    TMeshNormalsOrientation NormalsOrientation() const { return normalsOrientation_; }
    void SetNormalsOrientation(TMeshNormalsOrientation value);
    TMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
    void SetMaterialLibrary(TMaterialLibrary* library);
    TMaterialLibrary* LightmapLibrary() const { return lightmapLibrary_; }
    void SetLightmapLibrary(TMaterialLibrary* library);
    bool UseMeshMaterials() const { return useMeshMaterials_; }
    void SetUseMeshMaterials(bool value);
    bool OverlaySkeleton = false;
    // Read by the model reader: a texture file that cannot be opened is then skipped.
    bool SkipMissingTextures = false;
    TMeshAutoCenterings AutoCentering = 0;

    // ---- materials ----
    void BindMeshMaterials();
    void UnbindMeshMaterials();
    bool MaterialsBound() const { return materialsBound_; }

    // ---- geometry queries ----
    // Half extents of a box centred on the local origin; cached until the structure changes.
    TVector4f LocalHalfExtents();
    void MeshExtents(TXyz& minimum, TXyz& maximum) const;
    TXyz VertexCentroid() const;
    virtual void ApplyAutoCentering();
    // Nearest hit of a ray given in absolute coordinates; outputs may be null.
    bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector, TVector4f* hitPoint, TVector4f* hitNormal);
    TSilhouette BuildSilhouette(const TSilhouetteParameters& parameters);

    // ---- scene object hooks ----
    void EmitGeometry(TRenderContextInfo& rci) override;
    void RenderObject(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;
    void InvalidateStructure() override;
    void ReleaseGraphicsHandles() override;
    // Makes this mesh a copy of another: settings, skeleton and mesh objects.
    virtual void CopyFrom(const TBaseMesh& source);

    // ---- model data ----
    virtual void ConfigureReader(TVectorFile& reader);
    virtual void ModelDataChanged();
    virtual void PrepareCachedDrawing(TRenderContextInfo& rci);
    // An empty file name makes each of these do nothing at all.
    virtual void LoadModelFromFile(const std::string& fileName);
    virtual void LoadModelFromStream(const std::string& fileName, TStream& stream);
    virtual void SaveModelToFile(const std::string& fileName);
    virtual void SaveModelToStream(const std::string& fileName, TStream& stream);
    virtual void AppendModelFromFile(const std::string& fileName);
    virtual void AppendModelFromStream(const std::string& fileName, TStream& stream);

    // ---- what the skeleton needs ----
    int MeshObjectCount() const override;
    void ApplyActiveFrameToSkinnedMeshes(bool normalize) override;
    TMat44 AbsoluteMatrix() const override { return TSceneObject::AbsoluteMatrix(); }

protected:
    void RemovalNotice(TComponent& component) override;

private:
    void ReadModel(const std::string& fileName, TStream& stream);
    // The drawing of the object itself within RenderObject: winding, materials, geometry.
    void DrawSelf(TRenderContextInfo& rci);

    TMeshNormalsOrientation normalsOrientation_ = TMeshNormalsOrientation::mnoDefault;
    TMaterialLibrary* materialLibrary_ = nullptr;
    TMaterialLibrary* lightmapLibrary_ = nullptr;
    TVector4f halfExtents_{-1, 0, 0, 0};  // invalid while x < 0
    bool useMeshMaterials_ = true;
    bool materialsBound_ = false;
    std::unique_ptr<TMeshObjectList> meshObjects_;
    std::unique_ptr<TSkeleton> skeleton_;
};

}  // namespace kzmv
