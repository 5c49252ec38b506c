#pragma once
// Mesh objects: per-vertex arrays (positions, normals, texture and light-map coordinates,
// colours) drawn directly or through face groups, and the list a base mesh keeps them in.
#include <cstdint>
#include <memory>
#include <string>

#include "core/persistent_classes.h"
#include "core/vector_lists.h"
#include "meshes/face_groups.h"

namespace kzmv {

class TBaseMesh;
struct TGLCapabilities;
class TMaterialLibrary;
class TSkeleton;
class TMeshObjectList;
class TMeshMorphTargetList;

enum class TMeshObjectMode : std::uint8_t { dmTriangles = 0, dmTriangleStrip = 1, dmFaceGroups = 2 };

// Bit 0 of DrawOptions.
inline constexpr std::uint8_t BatchByMaterial = 1;

class TBaseMeshObject : public TPersistentObject {
    KZMV_PERSISTENT_CLASS(TBaseMeshObject)
public:
    std::string MeshName;
    TAffineVectorList VertexPositions;
    // One per vertex, or empty.
    TAffineVectorList VertexNormals;
    // Drawn or skipped by its list.
    bool Shown = true;

    // Adds the sum of the positions to `sum` and their number to `count`.
    virtual void AccumulateVertexSum(TXyz& sum, int& count) const;
    virtual void Empty();
    virtual void OffsetVertices(const TXyz& delta);
    // The triangle corners: a copy of the positions when their count is a multiple of 3,
    // else nothing; the normals go into `normals` in the first case, when it is given.
    virtual std::unique_ptr<TAffineVectorList> UnrollTriangles(TAffineVectorList* texCoords,
                                                               TAffineVectorList* normals) const;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;
};

class TMeshObject : public TBaseMeshObject {
    KZMV_PERSISTENT_CLASS(TMeshObject)
public:
    TMeshObject() = default;

    // The list that owns the object; set by the list.
    TMeshObjectList* Owner = nullptr;
    // x and y are s and t; z is not used.
    TAffineVectorList TextureCoords;
    // Coordinates for texture unit 1.
    TTexPointList LightmapCoords;
    // Red, green, blue, alpha per vertex.
    TVectorList VertexColors;
    TFaceGroups FaceGroupList{this};
    TMeshObjectMode DrawMode = TMeshObjectMode::dmTriangles;
    // A set of option bits: BatchByMaterial.
    std::uint8_t DrawOptions = 0;

    // ---- drawing ----
    // Builds the bound materials' graphics handles ahead of a cached drawing.
    virtual void PrepareForDrawing(TRenderContextInfo& rci);
    virtual void DrawObject(TRenderContextInfo& rci);
    void DeclareArrays(TRenderContextInfo& rci, bool force);
    void ReleaseArrays(TRenderContextInfo& rci);
    // Drawing state, valid only inside one DrawObject.
    bool ArraysDeclared() const { return arraysDeclared_; }
    bool LightmapUnitOn() const { return lightmapUnitOn_; }
    // The smallest count among the arrays the declaration enabled: indices into the declared
    // arrays must lie below it.
    int DeclaredArrayLength(const TRenderContextInfo& rci) const;
    // Makes `slot` of the light-map library the texture of unit 1 (a slot below 0 turns
    // unit 1 off); nothing when the slot is already in place.
    void SelectLightmap(TRenderContextInfo& rci, int slot);

    // ---- geometry ----
    // Per axis; +inf and -inf without vertices.
    virtual void VertexBounds(TXyz& minimum, TXyz& maximum) const;
    // Inside the vertex bounds, bounds included.
    virtual bool ContainsPoint(const TXyz& point) const;
    virtual int CountTriangles() const;
    std::unique_ptr<TAffineVectorList> UnrollTriangles(TAffineVectorList* texCoords,
                                                       TAffineVectorList* normals) const override;
    void Empty() override;
    // The refresh hook: every face group refreshes what it keeps of the data.
    virtual void Prepare();
    // Called on every item after a list has been read; objects that keep data derived
    // from their archive rebuild it here.
    virtual void PrepareAfterRead();

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    void DrawVertexArrays(TRenderContextInfo& rci, bool colouring);
    void DrawFaceGroups(TRenderContextInfo& rci);
    void DrawFaceGroupsByRuns(TRenderContextInfo& rci);
    void DrawFaceGroupsBatched(TRenderContextInfo& rci);
    void SwitchLightmapUnitOff(const TGLCapabilities& capabilities);

    bool arraysDeclared_ = false;
    bool arraysLocked_ = false;
    bool lightmapUnitOn_ = false;
    int lastLightmapSlot_ = -1;
};

// A set of positions and normals a morphable mesh object can show instead of its own.
class TMeshMorphTarget : public TBaseMeshObject {
    KZMV_PERSISTENT_CLASS(TMeshMorphTarget)
public:
    TMeshMorphTargetList* Owner = nullptr;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;
};

class TMeshMorphTargetList : public TPersistentObjectList {
    KZMV_PERSISTENT_CLASS(TMeshMorphTargetList)
public:
    // Unchecked.
    TMeshMorphTarget& operator[](int index) const { return static_cast<TMeshMorphTarget&>(*Items(index)); }
    // Appends a new target owned by this list.
    TMeshMorphTarget& AddTarget(const std::string& name = {});

protected:
    void ItemCreatedByReader(TPersistentObject& item) override;
};

class TMorphableMeshObject : public TMeshObject {
    KZMV_PERSISTENT_CLASS(TMorphableMeshObject)
public:
    TMeshMorphTargetList MorphTargetList;

    // Shows target `index`: its positions and normals, each when it has any. Index 0
    // without targets does nothing.
    void ShowMorphTarget(int index);
    // Shows the blend of targets i and j at t; t = 0 and t = 1 show i and j exactly.
    void BlendMorphTargets(int i, int j, float t);

    void Empty() override;
    // Also offsets every morph target.
    void OffsetVertices(const TXyz& delta) override;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;
};

// The mesh objects of a base mesh; owns them.
class TMeshObjectList : public TPersistentObjectList {
    KZMV_PERSISTENT_CLASS(TMeshObjectList)
public:
    TMeshObjectList() = default;

    TBaseMesh* Owner = nullptr;
    // The skeleton the skinned items follow (the owner's), handed down so that they need not
    // reach up for it.
    TSkeleton* SkinningSkeleton = nullptr;

    // Unchecked.
    TMeshObject& operator[](int index) const { return static_cast<TMeshObject&>(*Items(index)); }
    // Takes the object, links it to this list and returns it.
    template <class T>
    T& Add(std::unique_ptr<T> object) {
        T& added = *object;
        AddObject(std::move(object));
        return added;
    }
    template <class T>
    T& Add() {
        return Add(std::make_unique<T>());
    }
    // Destroys the object after taking it out of the list.
    void RemoveObject(TMeshObject& object);

    // ---- drawing ----
    // PrepareForDrawing of every shown item.
    virtual void PrepareBuildList(TRenderContextInfo& rci);
    // DrawObject of every shown item, in list order.
    virtual void BuildList(TRenderContextInfo& rci);
    // Binds every face group to the material `library` holds under its name, or to none.
    void BindMaterials(const TMaterialLibrary* library);
    void UnbindMaterials();

    // ---- geometry ----
    // Start at +1.0e30 and -1.0e30 and widen by each item's VertexBounds.
    void GetExtents(TXyz& minimum, TXyz& maximum) const;
    void OffsetVertices(const TXyz& delta);
    // Every item's UnrollTriangles, in list order; the texture coordinates and normals go
    // into the given lists the same way.
    std::unique_ptr<TAffineVectorList> ExtractTriangles(TAffineVectorList* texCoords = nullptr,
                                                        TAffineVectorList* normals = nullptr) const;
    // The refresh hook of every item.
    void Prepare();

    // ---- morph targets ----
    // The smallest target count among the morphable items; 0 without any.
    int CommonMorphTargetCount() const;
    void ShowMorphTarget(int index);
    void BlendMorphTargets(int i, int j, float t);

    // Unbinds the materials, then destroys every item.
    void Clear();

    void RestoreFrom(TBinaryReader& reader) override;

protected:
    void ItemCreatedByReader(TPersistentObject& item) override;

private:
    void AddObject(std::unique_ptr<TMeshObject> object);
};

}  // namespace kzmv
