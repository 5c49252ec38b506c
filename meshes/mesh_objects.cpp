/*
 * Implements the geometry, emptying, morphing and list handling of mesh objects. Unrolling into
 * separate triangles depends on DrawMode: plain triangles copy the positions, strips are expanded
 * corner by corner, and face groups append their own triangles. The list owns its items and sets
 * each item's Owner when it is added or read from an archive. Most list methods pass the call on
 * to the items: drawing goes only to shown items, and morph calls go only to morphable ones.
 */
#include "meshes/mesh_objects.h"

#include <algorithm>
#include <limits>

#include "core/exceptions.h"
#include "platform/scene/materials.h"

namespace kzmv {
namespace {

using enum TMeshObjectMode;

// Appends the corners of a strip of `source`: for i = 0 .. count - 3, (i, i+1, i+2) when i
// is even and (i+2, i+1, i) when it is odd.
void AppendUnrolledStrip(const TAffineVectorList& source, TAffineVectorList& destination) {
    // A strip of n corners gives n - 2 triangles. For example, 5 corners give (0,1,2), (3,2,1) and
    // (2,3,4); odd triangles are reversed so that every triangle keeps the same winding. Fewer
    // than 3 corners append nothing.
    for (int i = 0; i + 2 < source.Count(); ++i) {
        if (i % 2 == 0) {
            destination.Append(source[i]), destination.Append(source[i + 1]), destination.Append(source[i + 2]);
        } else {
            destination.Append(source[i + 2]), destination.Append(source[i + 1]), destination.Append(source[i]);
        }
    }
}

}  // namespace

// ---- TBaseMeshObject --------------------------------------------------------------------

void TBaseMeshObject::AccumulateVertexSum(TXyz& sum, int& count) const {
    sum = sum + VertexPositions.Sum();
    count += VertexPositions.Count();
}

void TBaseMeshObject::Empty() {
    VertexPositions.Clear();
    VertexNormals.Clear();
}

void TBaseMeshObject::OffsetVertices(const TXyz& delta) { VertexPositions.Translate(delta); }

std::unique_ptr<TAffineVectorList> TBaseMeshObject::UnrollTriangles(TAffineVectorList*,
                                                                    TAffineVectorList* normals) const {
    auto result = std::make_unique<TAffineVectorList>();
    // A count that is not a multiple of 3 returns an empty list and leaves `normals` untouched.
    // The texture-coordinate list is ignored at this level.
    if (VertexPositions.Count() % 3 != 0) return result;
    result->CopyFrom(VertexPositions);
    if (normals != nullptr) normals->CopyFrom(VertexNormals);
    return result;
}

// ---- TMeshObject geometry ---------------------------------------------------------------

void TMeshObject::VertexBounds(TXyz& minimum, TXyz& maximum) const { VertexPositions.GetExtents(minimum, maximum); }

bool TMeshObject::ContainsPoint(const TXyz& point) const {
    TXyz minimum, maximum;
    VertexBounds(minimum, maximum);
    // The bounds are inclusive on every axis, so a point lying on a face of the box counts as
    // inside.
    return minimum.x <= point.x && point.x <= maximum.x && minimum.y <= point.y && point.y <= maximum.y &&
           minimum.z <= point.z && point.z <= maximum.z;
}

int TMeshObject::CountTriangles() const {
    switch (DrawMode) {
        // Integer division drops a trailing partial triangle; for example, 7 positions give 2.
        case dmTriangles: return VertexPositions.Count() / 3;
        // The clamp keeps 0 or 1 vertex from giving a negative count.
        case dmTriangleStrip: return std::max(VertexPositions.Count() - 2, 0);
        case dmFaceGroups: {
            int sum = 0;
            for (int i = 0; i < FaceGroupList.Count(); ++i) sum += FaceGroupList[i].CountTriangles();
            return sum;
        }
        default: Assert(false); return 0;
    }
}

std::unique_ptr<TAffineVectorList> TMeshObject::UnrollTriangles(TAffineVectorList* texCoords,
                                                                TAffineVectorList* normals) const {
    switch (DrawMode) {
        case dmTriangles: {
            // The base version is called with null outputs so that it copies positions only;
            // texture coordinates and normals are copied whole here instead.
            auto result = TBaseMeshObject::UnrollTriangles(nullptr, nullptr);
            if (texCoords != nullptr) texCoords->CopyFrom(TextureCoords);
            if (normals != nullptr) normals->CopyFrom(VertexNormals);
            return result;
        }
        case dmTriangleStrip: {
            auto result = std::make_unique<TAffineVectorList>();
            AppendUnrolledStrip(VertexPositions, *result);
            // Texture coordinates and normals go through the same corner pattern, so their entries
            // line up with the unrolled positions when the lists have equal counts.
            if (texCoords != nullptr) AppendUnrolledStrip(TextureCoords, *texCoords);
            if (normals != nullptr) AppendUnrolledStrip(VertexNormals, *normals);
            return result;
        }
        case dmFaceGroups: {
            auto result = std::make_unique<TAffineVectorList>();
            FaceGroupList.AddToTriangles(result.get(), texCoords, normals);
            return result;
        }
        default: Assert(false); return nullptr;
    }
}

void TMeshObject::Empty() {
    TBaseMeshObject::Empty();
    // Destroys the face groups, not just their contents.
    FaceGroupList.FreeAllItems();
    VertexColors.Clear();
    TextureCoords.Clear();
    LightmapCoords.Clear();
}

void TMeshObject::Prepare() {
    for (int i = 0; i < FaceGroupList.Count(); ++i) FaceGroupList[i].Prepare();
}

// Does nothing here; subclasses that build data from the archive override it.
void TMeshObject::PrepareAfterRead() {}

// ---- morph targets ----------------------------------------------------------------------

TMeshMorphTarget& TMeshMorphTargetList::AddTarget(const std::string& name) {
    auto target = std::make_unique<TMeshMorphTarget>();
    // The reference is taken before the move, because `target` is empty afterwards; the list then
    // owns the object, so the reference stays valid.
    TMeshMorphTarget& added = *target;
    added.MeshName = name;
    added.Owner = this;
    Append(std::move(target));
    return added;
}

void TMeshMorphTargetList::ItemCreatedByReader(TPersistentObject& item) {
    auto* target = dynamic_cast<TMeshMorphTarget*>(&item);
    // The reader may create an object of any persistent class; anything other than a morph target
    // is refused.
    if (target == nullptr) throw EInvalidCast("Invalid class typecast");
    target->Owner = this;
}

void TMorphableMeshObject::ShowMorphTarget(int index) {
    // Showing target 0 on an object without targets is allowed as a no-op, so callers can show the
    // first target without checking the count.
    if (index == 0 && MorphTargetList.Count() == 0) return;
    Assert(index >= 0 && index < MorphTargetList.Count());
    const TMeshMorphTarget& target = MorphTargetList[index];
    // An empty list in the target leaves the current data in place, so a target can replace only
    // the normals or only the positions.
    if (target.VertexPositions.Count() > 0) VertexPositions.CopyFrom(target.VertexPositions);
    if (target.VertexNormals.Count() > 0) VertexNormals.CopyFrom(target.VertexNormals);
}

void TMorphableMeshObject::BlendMorphTargets(int i, int j, float t) {
    const int count = MorphTargetList.Count();
    Assert(i >= 0 && i < count && j >= 0 && j < count);
    // The ends copy a target exactly instead of interpolating, so no rounding from the blend
    // creeps in.
    if (t == 0) return ShowMorphTarget(i);
    if (t == 1) return ShowMorphTarget(j);
    const TMeshMorphTarget& a = MorphTargetList[i];
    const TMeshMorphTarget& b = MorphTargetList[j];
    if (a.VertexPositions.Count() > 0) VertexPositions.LerpFrom(a.VertexPositions, b.VertexPositions, t);
    if (a.VertexNormals.Count() > 0) {
        VertexNormals.LerpFrom(a.VertexNormals, b.VertexNormals, t);
        // Blending unit normals shortens them: halfway between (1,0,0) and (0,1,0) gives
        // (0.5,0.5,0), whose length is about 0.707, so they are normalised again.
        VertexNormals.NormalizeAll();
    }
}

void TMorphableMeshObject::Empty() {
    TMeshObject::Empty();
    MorphTargetList.FreeAllItems();
}

void TMorphableMeshObject::OffsetVertices(const TXyz& delta) {
    TMeshObject::OffsetVertices(delta);
    for (int i = 0; i < MorphTargetList.Count(); ++i) MorphTargetList[i].OffsetVertices(delta);
}

// ---- TMeshObjectList --------------------------------------------------------------------

void TMeshObjectList::AddObject(std::unique_ptr<TMeshObject> object) {
    // Precondition: the object is not null and does not already belong to a list.
    Assert(object != nullptr && object->Owner == nullptr);
    object->Owner = this;
    Append(std::move(object));
}

void TMeshObjectList::RemoveObject(TMeshObject& object) {
    // When the object is found, its Owner is cleared and it is destroyed as `removed` goes out of
    // scope, so the caller's reference dangles afterwards. An object that is not in this list is
    // left as it is.
    auto removed = Extract(&object);
    if (removed != nullptr) object.Owner = nullptr;
}

void TMeshObjectList::PrepareBuildList(TRenderContextInfo& rci) {
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i].Shown) (*this)[i].PrepareForDrawing(rci);
}

void TMeshObjectList::BuildList(TRenderContextInfo& rci) {
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i].Shown) (*this)[i].DrawObject(rci);
}

void TMeshObjectList::BindMaterials(const TMaterialLibrary* library) {
    for (int i = 0; i < Count(); ++i) {
        TFaceGroups& groups = (*this)[i].FaceGroupList;
        for (int g = 0; g < groups.Count(); ++g) {
            TFaceGroup& group = groups[g];
            // A null library or an empty group name binds nothing; otherwise the group gets
            // whatever FindMaterialByName returns.
            group.BoundMaterial = library == nullptr || group.GroupMaterialName.empty()
                                      ? nullptr
                                      : library->FindMaterialByName(group.GroupMaterialName);
        }
    }
}

void TMeshObjectList::UnbindMaterials() {
    for (int i = 0; i < Count(); ++i) {
        TFaceGroups& groups = (*this)[i].FaceGroupList;
        for (int g = 0; g < groups.Count(); ++g) groups[g].BoundMaterial = nullptr;
    }
}

void TMeshObjectList::GetExtents(TXyz& minimum, TXyz& maximum) const {
    // The sentinels are replaced by the first item's bounds. With no items the result is an
    // inverted box, with the minimum above the maximum.
    minimum = {1.0e30f, 1.0e30f, 1.0e30f};
    maximum = {-1.0e30f, -1.0e30f, -1.0e30f};
    for (int i = 0; i < Count(); ++i) {
        TXyz low, high;
        (*this)[i].VertexBounds(low, high);
        minimum = {std::min(minimum.x, low.x), std::min(minimum.y, low.y), std::min(minimum.z, low.z)};
        maximum = {std::max(maximum.x, high.x), std::max(maximum.y, high.y), std::max(maximum.z, high.z)};
    }
}

void TMeshObjectList::OffsetVertices(const TXyz& delta) {
    for (int i = 0; i < Count(); ++i) (*this)[i].OffsetVertices(delta);
}

std::unique_ptr<TAffineVectorList> TMeshObjectList::ExtractTriangles(TAffineVectorList* texCoords,
                                                                     TAffineVectorList* normals) const {
    auto result = std::make_unique<TAffineVectorList>();
    for (int i = 0; i < Count(); ++i) {
        // Scratch lists are used per item so that each item fills its own before they are
        // appended. Null is passed where the caller wants no output, so items skip that work.
        TAffineVectorList itemTexCoords, itemNormals;
        auto positions = (*this)[i].UnrollTriangles(texCoords != nullptr ? &itemTexCoords : nullptr,
                                                    normals != nullptr ? &itemNormals : nullptr);
        result->AppendAll(positions.get());
        if (texCoords != nullptr) texCoords->AppendAll(&itemTexCoords);
        if (normals != nullptr) normals->AppendAll(&itemNormals);
    }
    return result;
}

void TMeshObjectList::Prepare() {
    for (int i = 0; i < Count(); ++i) (*this)[i].Prepare();
}

int TMeshObjectList::CommonMorphTargetCount() const {
    // Starting at the int maximum lets std::min take the first count. For example, items with 4
    // and 2 targets give 2.
    int result = std::numeric_limits<int>::max();
    bool found = false;
    for (int i = 0; i < Count(); ++i) {
        if (auto* morphable = dynamic_cast<const TMorphableMeshObject*>(&(*this)[i])) {
            result = std::min(result, morphable->MorphTargetList.Count());
            found = true;
        }
    }
    // Without `found`, a list with no morphable items would return the int maximum instead of 0.
    return found ? result : 0;
}

void TMeshObjectList::ShowMorphTarget(int index) {
    for (int i = 0; i < Count(); ++i)
        if (auto* morphable = dynamic_cast<TMorphableMeshObject*>(&(*this)[i])) morphable->ShowMorphTarget(index);
}

void TMeshObjectList::BlendMorphTargets(int i, int j, float t) {
    for (int k = 0; k < Count(); ++k)
        if (auto* morphable = dynamic_cast<TMorphableMeshObject*>(&(*this)[k])) morphable->BlendMorphTargets(i, j, t);
}

void TMeshObjectList::Clear() {
    // Material pointers are cleared before the face groups that hold them are destroyed.
    UnbindMaterials();
    FreeAllItems();
}

void TMeshObjectList::ItemCreatedByReader(TPersistentObject& item) {
    auto* object = dynamic_cast<TMeshObject*>(&item);
    if (object == nullptr) throw EInvalidCast("Invalid class typecast");
    object->Owner = this;
}

void TMeshObjectList::RestoreFrom(TBinaryReader& reader) {
    TPersistentObjectList::RestoreFrom(reader);
    // Owner is set again here, and PrepareAfterRead runs only after every item has been read.
    // Hooks that follow Owner to its SkinningSkeleton therefore see a fully linked list.
    for (int i = 0; i < Count(); ++i) {
        (*this)[i].Owner = this;
        (*this)[i].PrepareAfterRead();
    }
}

}  // namespace kzmv
