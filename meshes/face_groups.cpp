/*
 * Expands face groups into flat triangle lists. ForEachTriangleCorner turns an index list of any
 * primitive mode into corner positions, three per triangle, and each group type's AppendTriangles
 * looks those corners up in the owning mesh object's position, texture and normal lists, appending
 * only to outputs that are not null. Reverse turns the index lists together with any lists kept
 * per corner, so attributes stay with their corners. TFaceGroups owns its groups and keeps each
 * group's Owner pointing at itself, which OwnerMesh follows to reach the mesh object.
 */
#include "meshes/face_groups.h"

#include <algorithm>

#include "core/exceptions.h"
#include "meshes/mesh_objects.h"

namespace kzmv {
namespace {

using enum TFaceGroupMeshPrimitive;

// Calls corner(k) for each position k of an n-entry index list, in the order the
// triangles of `mode` use them.
template <class Corner>
void ForEachTriangleCorner(int n, TFaceGroupMeshPrimitive mode, Corner corner) {
    switch (mode) {
        case pmTriangles:
        case pmFlatTriangles:
            // n / 3 * 3 drops a trailing partial triangle: n 7 gives 6 corners.
            for (int k = 0; k < n / 3 * 3; ++k) corner(k);
            break;
        case pmTriangleStrip:
            for (int i = 0; i + 2 < n; ++i) {
                // Odd strip triangles are listed backwards so all keep the same winding: n 5 gives
                // (0,1,2), (3,2,1), (2,3,4).
                if (i % 2 == 0) {
                    corner(i), corner(i + 1), corner(i + 2);
                } else {
                    corner(i + 2), corner(i + 1), corner(i);
                }
            }
            break;
        case pmTriangleFan:
            // For example, n 5 gives (0,1,2), (0,2,3), (0,3,4).
            for (int k = 2; k < n; ++k) corner(0), corner(k - 1), corner(k);
            break;
        case pmQuads:
            // Each quad splits into two triangles along the diagonal from q to q + 2; fewer than
            // four leftover indices are ignored.
            for (int q = 0; q + 3 < n; q += 4) {
                corner(q), corner(q + 1), corner(q + 2);
                corner(q), corner(q + 2), corner(q + 3);
            }
            break;
        default: Assert(false);
    }
}

// Appends source[indices[k]] for every triangle corner k; an empty source gives zero vectors
// instead, so that parallel lists stay aligned.
void AppendThroughIndices(const TIntegerList& indices, TFaceGroupMeshPrimitive mode, const TAffineVectorList& source,
                          TAffineVectorList* destination) {
    // Fewer than three indices make no triangle, so nothing is appended.
    if (destination == nullptr || indices.Count() < 3) return;
    ForEachTriangleCorner(indices.Count(), mode,
                          [&](int k) { destination->Append(source.Count() == 0 ? TXyz{} : source[indices[k]]); });
}

template <class List>
void ReverseItems(List& list) {
    std::reverse(list.begin(), list.end());
}

}  // namespace

// ---- TFaceGroup -------------------------------------------------------------------------

void TFaceGroup::AppendTriangles(TAffineVectorList*, TAffineVectorList*, TAffineVectorList*) const {}
void TFaceGroup::Reverse() {}
void TFaceGroup::Prepare() {}

TMeshObject& TFaceGroup::OwnerMesh() const {
    // Requires the group to be in a list and that list to be in a mesh object.
    Assert(Owner != nullptr && Owner->Owner != nullptr);
    return *Owner->Owner;
}

// ---- TFGVertexIndexList -----------------------------------------------------------------

void TFGVertexIndexList::AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                                         TAffineVectorList* normals) const {
    const TMeshObject& mesh = OwnerMesh();
    // Positions, texture coordinates and normals all go through the same vertex index list.
    AppendThroughIndices(VertexIndexList, PrimitiveMode, mesh.VertexPositions, positions);
    AppendThroughIndices(VertexIndexList, PrimitiveMode, mesh.TextureCoords, texCoords);
    AppendThroughIndices(VertexIndexList, PrimitiveMode, mesh.VertexNormals, normals);
}

int TFGVertexIndexList::CountTriangles() const {
    const int n = VertexIndexList.Count();
    switch (PrimitiveMode) {
        case pmTriangles:
        case pmFlatTriangles: return n / 3;
        case pmTriangleStrip:
        // Strips and fans give n - 2 triangles, and none below three indices: n 2 gives 0.
        case pmTriangleFan: return std::max(n - 2, 0);
        default:  // quads are not counted
            Assert(false);
            return 0;
    }
}

// Reversing the whole list flips every triangle: (0,1,2,3,4,5) becomes (5,4,3,2,1,0), giving
// triangles (5,4,3) and (2,1,0).
void TFGVertexIndexList::Reverse() { ReverseItems(VertexIndexList); }

// ---- TFGVertexNormalTexIndexList ----------------------------------------------------------

void TFGVertexNormalTexIndexList::AddCorner(int vertexIndex, int normalIndex, int texCoordIndex) {
    // The three lists are kept parallel, one entry each per corner.
    VertexIndexList.Append(vertexIndex);
    NormalIndexList.Append(normalIndex);
    TexCoordIndexList.Append(texCoordIndex);
}

void TFGVertexNormalTexIndexList::AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                                                  TAffineVectorList* normals) const {
    const TMeshObject& mesh = OwnerMesh();
    AppendThroughIndices(VertexIndexList, PrimitiveMode, mesh.VertexPositions, positions);
    // Each attribute goes through its own index list, so one vertex can carry different normals
    // and texture coordinates at different corners.
    AppendThroughIndices(TexCoordIndexList, PrimitiveMode, mesh.TextureCoords, texCoords);
    AppendThroughIndices(NormalIndexList, PrimitiveMode, mesh.VertexNormals, normals);
}

// The normal and texture indices belong to the same corners, so they turn with them.
void TFGVertexNormalTexIndexList::Reverse() {
    TFGVertexIndexList::Reverse();
    ReverseItems(NormalIndexList);
    ReverseItems(TexCoordIndexList);
}

// ---- TFGIndexTexCoordList ---------------------------------------------------------------

void TFGIndexTexCoordList::Add(int vertexIndex, const TXyz& texCoord) {
    VertexIndexList.Append(vertexIndex);
    // The texture coordinate is stored per corner, not looked up through an index.
    CornerTexCoords.Append(texCoord);
}

void TFGIndexTexCoordList::AppendTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                                           TAffineVectorList* normals) const {
    const int n = VertexIndexList.Count();
    // Requires an output and at least three corners, the same threshold AppendThroughIndices uses,
    // so the lists stay aligned.
    const bool appendTexCoords = texCoords != nullptr && n >= 3;
    // Checked first, so that a failure appends nothing.
    if (appendTexCoords) Assert(PrimitiveMode != pmQuads);
    const TMeshObject& mesh = OwnerMesh();
    AppendThroughIndices(VertexIndexList, PrimitiveMode, mesh.VertexPositions, positions);
    if (appendTexCoords) {
        ForEachTriangleCorner(n, PrimitiveMode, [&](int k) {
            // CornerTexCoords is read at corner position k itself, not through the vertex index.
            texCoords->Append(CornerTexCoords.Count() == 0 ? TXyz{} : CornerTexCoords[k]);
        });
    }
    AppendThroughIndices(VertexIndexList, PrimitiveMode, mesh.VertexNormals, normals);
}

// The stored texture coordinates belong to the corners, so they turn with them.
void TFGIndexTexCoordList::Reverse() {
    TFGVertexIndexList::Reverse();
    ReverseItems(CornerTexCoords);
}

// ---- TFaceGroups ------------------------------------------------------------------------

void TFaceGroups::AddGroup(std::unique_ptr<TFaceGroup> group) {
    // A group must not belong to another list; this list takes it and becomes its owner.
    Assert(group != nullptr && group->Owner == nullptr);
    group->Owner = this;
    Append(std::move(group));
}

void TFaceGroups::RemoveGroup(TFaceGroup& group) {
    auto removed = Extract(&group);
    // The owner is cleared only when the group was actually in this list.
    if (removed != nullptr) group.Owner = nullptr;
}

void TFaceGroups::AddToTriangles(TAffineVectorList* positions, TAffineVectorList* texCoords,
                                 TAffineVectorList* normals) const {
    // Groups append in list order, so their triangles follow one another in the outputs.
    for (int i = 0; i < Count(); ++i) (*this)[i].AppendTriangles(positions, texCoords, normals);
}

void TFaceGroups::ItemCreatedByReader(TPersistentObject& item) {
    auto* group = dynamic_cast<TFaceGroup*>(&item);
    // Items the reader creates must be face groups; any other class raises EInvalidCast.
    if (group == nullptr) throw EInvalidCast("Invalid class typecast");
    group->Owner = this;
}

}  // namespace kzmv
