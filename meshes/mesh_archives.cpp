// The archives of mesh objects, morph targets and face groups. Each class writes its own
// version and fields after its base class's part.
#include <cstddef>
#include <cstdint>

#include "core/exceptions.h"
#include "meshes/face_groups.h"
#include "meshes/mesh_objects.h"

namespace kzmv {

// ---- mesh objects -----------------------------------------------------------------------

void TBaseMeshObject::StoreTo(TBinaryWriter& writer) const {
    // The base object's part comes first. After it comes this class's version and then its fields,
    // and every class below follows the same pattern, so each RestoreFrom must read its fields in
    // exactly the order its StoreTo wrote them.
    TPersistentObject::StoreTo(writer);
    // Version 1 adds the Shown flag after the normals; RestoreFrom treats a version-0 archive,
    // which lacks it, as shown.
    writer.WriteInteger(1);
    writer.WriteString(MeshName);
    VertexPositions.StoreTo(writer);
    VertexNormals.StoreTo(writer);
    writer.WriteBoolean(Shown);
}

void TBaseMeshObject::RestoreFrom(TBinaryReader& reader) {
    TPersistentObject::RestoreFrom(reader);
    // Reads the version with 0 and 1 as the accepted bounds; only Shown depends on it.
    const std::int32_t version = ReadArchiveVersion(reader, *this, 0, 1);
    MeshName = reader.ReadString();
    VertexPositions.RestoreFrom(reader);
    VertexNormals.RestoreFrom(reader);
    Shown = version >= 1 ? reader.ReadBoolean() : true;
}

void TMeshObject::StoreTo(TBinaryWriter& writer) const {
    TBaseMeshObject::StoreTo(writer);
    // The version doubles as a flag. Version 1 means the light-map coordinates follow the texture
    // coordinates; an object with no light-map coordinates writes version 0 and leaves them out,
    // just as a version-0 archive did.
    const bool withLightmaps = LightmapCoords.Count() > 0;
    writer.WriteInteger(withLightmaps ? 1 : 0);
    TextureCoords.StoreTo(writer);
    if (withLightmaps) LightmapCoords.StoreTo(writer);
    VertexColors.StoreTo(writer);
    FaceGroupList.StoreTo(writer);
    // Written as a full integer; RestoreFrom keeps only its low byte.
    writer.WriteInteger(static_cast<std::int32_t>(DrawMode));
    // The size of the options set, then the set as one raw byte.
    writer.WriteInteger(1);
    const std::byte options{DrawOptions};
    writer.WriteBlock({&options, 1});
}

void TMeshObject::RestoreFrom(TBinaryReader& reader) {
    TBaseMeshObject::RestoreFrom(reader);
    // Versions 0 and 1 differ only in the light-map list: version 0 leaves LightmapCoords empty,
    // which matches what StoreTo writes for an object without light maps.
    const std::int32_t version = ReadArchiveVersion(reader, *this, 0, 1);
    TextureCoords.RestoreFrom(reader);
    if (version >= 1) {
        LightmapCoords.RestoreFrom(reader);
    } else {
        LightmapCoords.Clear();
    }
    VertexColors.RestoreFrom(reader);
    FaceGroupList.RestoreFrom(reader);
    // The mode is one byte; a value outside the modes fails when the object is drawn.
    DrawMode = static_cast<TMeshObjectMode>(static_cast<std::uint8_t>(reader.ReadInteger()));
    // The options set must be stored with size 1, as StoreTo always writes it; a different size
    // fails the assertion before the byte is read.
    Assert(reader.ReadInteger() == 1);
    std::byte options{};
    reader.ReadBlock({&options, 1});
    DrawOptions = static_cast<std::uint8_t>(options);
}

void TMorphableMeshObject::StoreTo(TBinaryWriter& writer) const {
    TMeshObject::StoreTo(writer);
    // Morphable objects add a version 0 and their morph target list after the mesh object's part.
    writer.WriteInteger(0);
    MorphTargetList.StoreTo(writer);
}

void TMorphableMeshObject::RestoreFrom(TBinaryReader& reader) {
    TMeshObject::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    MorphTargetList.RestoreFrom(reader);
}

void TMeshMorphTarget::StoreTo(TBinaryWriter& writer) const {
    TBaseMeshObject::StoreTo(writer);
    // Morph targets add nothing but a version number after the base mesh object's part.
    writer.WriteInteger(0);
}

void TMeshMorphTarget::RestoreFrom(TBinaryReader& reader) {
    TBaseMeshObject::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
}

// ---- face groups ------------------------------------------------------------------------

void TFaceGroup::StoreTo(TBinaryWriter& writer) const {
    TPersistentObject::StoreTo(writer);
    // The same version-as-flag scheme: the slot follows the material name only when it is set. Any
    // negative slot is stored as version 0 and restored as -1, so a slot of -5 comes back as -1.
    const bool withLightmap = LightmapSlot >= 0;
    writer.WriteInteger(withLightmap ? 1 : 0);
    writer.WriteString(GroupMaterialName);
    if (withLightmap) writer.WriteInteger(LightmapSlot);
}

void TFaceGroup::RestoreFrom(TBinaryReader& reader) {
    TPersistentObject::RestoreFrom(reader);
    const std::int32_t version = ReadArchiveVersion(reader, *this, 0, 1);
    GroupMaterialName = reader.ReadString();
    LightmapSlot = version >= 1 ? reader.ReadInteger() : -1;
}

void TFGVertexIndexList::StoreTo(TBinaryWriter& writer) const {
    TFaceGroup::StoreTo(writer);
    writer.WriteInteger(0);
    VertexIndexList.StoreTo(writer);
    // Written as a full integer, although RestoreFrom keeps only the low byte of what it reads
    // back.
    writer.WriteInteger(static_cast<std::int32_t>(PrimitiveMode));
}

void TFGVertexIndexList::RestoreFrom(TBinaryReader& reader) {
    TFaceGroup::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    VertexIndexList.RestoreFrom(reader);
    // The mode is one byte; a value outside the modes fails when the group is used.
    PrimitiveMode = static_cast<TFaceGroupMeshPrimitive>(static_cast<std::uint8_t>(reader.ReadInteger()));
}

void TFGVertexNormalTexIndexList::StoreTo(TBinaryWriter& writer) const {
    TFGVertexIndexList::StoreTo(writer);
    // The normal list comes before the texture index list, and RestoreFrom reads them in that
    // order.
    writer.WriteInteger(0);
    NormalIndexList.StoreTo(writer);
    TexCoordIndexList.StoreTo(writer);
}

void TFGVertexNormalTexIndexList::RestoreFrom(TBinaryReader& reader) {
    TFGVertexIndexList::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    NormalIndexList.RestoreFrom(reader);
    TexCoordIndexList.RestoreFrom(reader);
}

void TFGIndexTexCoordList::StoreTo(TBinaryWriter& writer) const {
    TFGVertexIndexList::StoreTo(writer);
    // The per-corner texture coordinates follow the plain indexed group's part.
    writer.WriteInteger(0);
    CornerTexCoords.StoreTo(writer);
}

void TFGIndexTexCoordList::RestoreFrom(TBinaryReader& reader) {
    TFGVertexIndexList::RestoreFrom(reader);
    ReadArchiveVersion(reader, *this, 0, 0);
    CornerTexCoords.RestoreFrom(reader);
}

// Archives of object lists create their items by class name.
static const bool registered =
    RegisterPersistentClass<TBaseMeshObject>() && RegisterPersistentClass<TMeshObject>() &&
    RegisterPersistentClass<TMorphableMeshObject>() && RegisterPersistentClass<TMeshMorphTarget>() &&
    RegisterPersistentClass<TMeshMorphTargetList>() && RegisterPersistentClass<TMeshObjectList>() &&
    RegisterPersistentClass<TFaceGroups>() && RegisterPersistentClass<TFGVertexIndexList>() &&
    RegisterPersistentClass<TFGVertexNormalTexIndexList>() && RegisterPersistentClass<TFGIndexTexCoordList>();

}  // namespace kzmv
