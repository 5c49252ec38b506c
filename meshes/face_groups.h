#pragma once
// Face groups: lists of indices into their mesh object's vertex arrays, drawn as one kind of
// primitive with one library material chosen by name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/persistent_classes.h"
#include "core/vector_lists.h"

namespace kzmv {

class TFaceGroups;
class TLibMaterial;
class TMeshObject;
struct TRenderContextInfo;

enum class TFaceGroupMeshPrimitive : std::uint8_t {
    pmTriangles = 0,
    pmTriangleStrip = 1,
    pmFlatTriangles = 2,
    pmTriangleFan = 3,
    pmQuads = 4,
};

class TFaceGroup : public TPersistentObject {
public:
    // The list that owns the group; set by the list.
    TFaceGroups* Owner = nullptr;
    // The library material to draw with; empty for none.
    std::string GroupMaterialName;
    // Set by BindMaterials, cleared by UnbindMaterials; not owned.
    TLibMaterial* BoundMaterial = nullptr;
    // Index of a light-map library material; -1 for none.
    std::int32_t LightmapSlot = -1;
    // The number of the last batched pass that drew the group.
    std::int32_t DrawPassTag = 0;

    virtual void DrawObject(TRenderContextInfo& rci) = 0;
    // Appends the group's triangle corners to each list that is given. The plain group has
    // no triangles.
    virtual void AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                                 TAffineVectorList* normals) const;
    virtual int CountTriangles() const = 0;
    // Reverses the index order, turning the faces' winding.
    virtual void Reverse();
    // Called when the owner's data changed; the plain group keeps nothing to refresh.
    virtual void Prepare();

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

protected:
    // The mesh object whose arrays the indices point into; the group must be in a list that
    // belongs to one.
    TMeshObject& OwnerMesh() const;
};

// Indices into the owner's arrays, drawn from the owner's declared client arrays.
class TFGVertexIndexList : public TFaceGroup {
    KZMV_PERSISTENT_CLASS(TFGVertexIndexList)
public:
    TIntegerList VertexIndexList;
    TFaceGroupMeshPrimitive PrimitiveMode = TFaceGroupMeshPrimitive::pmTriangles;

    void AddIndex(int vertexIndex) { VertexIndexList.Append(vertexIndex); }

    void DrawObject(TRenderContextInfo& rci) override;
    // Positions, texture coordinates and normals all through VertexIndexList.
    void AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                         TAffineVectorList* normals) const override;
    int CountTriangles() const override;
    void Reverse() override;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    void SetupLightmap(TRenderContextInfo& rci);
};

// Separate indices for position, normal and texture coordinate. Drawn from vertex arrays made
// of its distinct corners, or one call per corner (the plain way, which the arrays' pictures
// equal): when the render context asks for it, and while the owner's own arrays are declared.
class TFGVertexNormalTexIndexList : public TFGVertexIndexList {
    KZMV_PERSISTENT_CLASS(TFGVertexNormalTexIndexList)
public:
    TIntegerList NormalIndexList;
    TIntegerList TexCoordIndexList;

    // One entry in each of the three index lists.
    void AddCorner(int vertexIndex, int normalIndex, int texCoordIndex);

    void DrawObject(TRenderContextInfo& rci) override;
    // Positions through VertexIndexList, texture coordinates through TexCoordIndexList and
    // normals through NormalIndexList.
    void AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                         TAffineVectorList* normals) const override;
    // Also reverses the normal and texture indices, which belong to the same corners.
    void Reverse() override;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;

private:
    // What the group draws from when it draws from arrays: one vertex per distinct corner (the
    // same position, normal and texture point indices) and the corners as indices into them.
    // Made again when the index lists have changed, refilled when the owner's positions,
    // normals or texture points have (the lists' revisions tell).
    struct TCornerArrays {
        bool Made = false;
        bool TexCoords = false;  // whether the corners carry texture points
        std::uint64_t VertexIndices = 0, NormalIndices = 0, TexIndices = 0;
        // Per distinct corner, its indices into the owner's lists; the largest of each, and
        // whether any is negative, for the checks before every drawing.
        std::vector<std::int32_t> Vertex, Normal, Tex;
        std::int32_t MaxVertex = -1, MaxNormal = -1, MaxTex = -1;
        bool AnyNegative = false;
        std::vector<std::uint32_t> Elements;  // per corner
        // Whose lists filled the data, and their revisions then.
        bool Filled = false;
        const TMeshObject* Owner = nullptr;
        std::uint64_t Positions = 0, Normals = 0, TexPoints = 0;
        std::vector<float> PositionData, NormalData, TexData;
    };
    void MakeCornerArrays(const TIntegerList& normalIndices, const TIntegerList& texIndices, bool texCoords);
    void FillCornerArrays(const TMeshObject& mesh);
    void DrawCornerByCorner(TRenderContextInfo& rci, unsigned primitive, const TIntegerList& normalIndices,
                            const TIntegerList& texIndices, bool texCoords) const;
    void DrawFromArrays(TRenderContextInfo& rci, unsigned primitive, const TIntegerList& normalIndices,
                        const TIntegerList& texIndices, bool texCoords);

    TCornerArrays arrays_;
};

// Texture coordinates kept in the group, one per index entry; drawn in immediate mode.
class TFGIndexTexCoordList : public TFGVertexIndexList {
    KZMV_PERSISTENT_CLASS(TFGIndexTexCoordList)
public:
    TAffineVectorList CornerTexCoords;

    // One index and its texture coordinate.
    void Add(int vertexIndex, const TXyz& texCoord);

    void DrawObject(TRenderContextInfo& rci) override;
    // Positions and normals through VertexIndexList; texture coordinates from
    // CornerTexCoords in the same pattern (quads are an internal error for them).
    void AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                         TAffineVectorList* normals) const override;
    // Also reverses CornerTexCoords.
    void Reverse() override;

    void StoreTo(TBinaryWriter& writer) const override;
    void RestoreFrom(TBinaryReader& reader) override;
};

// The face groups of one mesh object; owns them.
class TFaceGroups : public TPersistentObjectList {
    KZMV_PERSISTENT_CLASS(TFaceGroups)
public:
    TFaceGroups() = default;
    explicit TFaceGroups(TMeshObject* owner) : Owner(owner) {}

    TMeshObject* Owner = nullptr;

    // Unchecked.
    TFaceGroup& operator[](int index) const { return static_cast<TFaceGroup&>(*Items(index)); }
    // Takes the group, links it to this list and returns it.
    template <class T>
    T& Add(std::unique_ptr<T> group) {
        T& added = *group;
        AddGroup(std::move(group));
        return added;
    }
    template <class T>
    T& Add() {
        return Add(std::make_unique<T>());
    }
    // Destroys the group after taking it out of the list.
    void RemoveGroup(TFaceGroup& group);

    // Appends every group's triangles, in list order.
    void AddToTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords, TAffineVectorList* normals) const;

protected:
    void ItemCreatedByReader(TPersistentObject& item) override;

private:
    void AddGroup(std::unique_ptr<TFaceGroup> group);
};

}  // namespace kzmv
