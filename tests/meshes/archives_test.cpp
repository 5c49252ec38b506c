/*
 * Checks that mesh object lists, including their face groups and morph targets, survive a write
 * and read-back through CopyFrom. Also checks that older archive versions give default values for
 * fields they lack, and that unknown versions, a wrong options size and items of a foreign class
 * are rejected. The comparison helpers go field by field, compare list items bytewise, and check
 * that every read item's Owner points at the list that holds it. Hand-built archives are written
 * with TBinaryWriter into a TMemoryStream, in the same field order the StoreTo calls produce. The
 * stream is rewound with Seek(0) before it is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/exceptions.h"
#include "core/streams.h"
#include "meshes/mesh_objects.h"
#include "tests/meshes/mesh_fixtures.h"

namespace kzmv {
namespace {

using namespace kzmv::testing;
using enum TFaceGroupMeshPrimitive;
using enum TMeshObjectMode;

// Distinct values per list so that a list read into the wrong place shows.
template <class List>
void ExpectSameItems(const List& actual, const List& expected) {
    // The count is asserted first, so a short list stops the helper before it indexes past its
    // end.
    ASSERT_EQ(actual.Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i)
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(expected[i])), 0) << "item " << i;
}

// The class names are compared so that a read which builds a base class instead of the stored
// subclass shows up.
void ExpectSameBase(const TBaseMeshObject& actual, const TBaseMeshObject& expected) {
    EXPECT_EQ(actual.ClassName(), std::string(expected.ClassName()));
    EXPECT_EQ(actual.MeshName, expected.MeshName);
    ExpectSameItems(actual.VertexPositions, expected.VertexPositions);
    ExpectSameItems(actual.VertexNormals, expected.VertexNormals);
    EXPECT_EQ(actual.Shown, expected.Shown);
}

// The class name is asserted before the reference dynamic_casts, so a mismatch stops the helper
// instead of throwing std::bad_cast. Every group kind used here derives from TFGVertexIndexList.
// The extra index and corner lists are compared only when the expected group has them.
void ExpectSameGroup(const TFaceGroup& actual, const TFaceGroup& expected) {
    ASSERT_EQ(actual.ClassName(), std::string(expected.ClassName()));
    EXPECT_EQ(actual.GroupMaterialName, expected.GroupMaterialName);
    EXPECT_EQ(actual.LightmapSlot, expected.LightmapSlot);
    const auto& a = dynamic_cast<const TFGVertexIndexList&>(actual);
    const auto& e = dynamic_cast<const TFGVertexIndexList&>(expected);
    ExpectSameItems(a.VertexIndexList, e.VertexIndexList);
    EXPECT_EQ(a.PrimitiveMode, e.PrimitiveMode);
    if (auto* normalTex = dynamic_cast<const TFGVertexNormalTexIndexList*>(&expected)) {
        const auto& read = dynamic_cast<const TFGVertexNormalTexIndexList&>(actual);
        ExpectSameItems(read.NormalIndexList, normalTex->NormalIndexList);
        ExpectSameItems(read.TexCoordIndexList, normalTex->TexCoordIndexList);
    }
    if (auto* corners = dynamic_cast<const TFGIndexTexCoordList*>(&expected))
        ExpectSameItems(dynamic_cast<const TFGIndexTexCoordList&>(actual).CornerTexCoords, corners->CornerTexCoords);
}

void ExpectSameMesh(const TMeshObject& actual, const TMeshObject& expected) {
    ExpectSameBase(actual, expected);
    ExpectSameItems(actual.TextureCoords, expected.TextureCoords);
    ExpectSameItems(actual.LightmapCoords, expected.LightmapCoords);
    ExpectSameItems(actual.VertexColors, expected.VertexColors);
    EXPECT_EQ(actual.DrawMode, expected.DrawMode);
    EXPECT_EQ(actual.DrawOptions, expected.DrawOptions);
    ASSERT_EQ(actual.FaceGroupList.Count(), expected.FaceGroupList.Count());
    for (int g = 0; g < expected.FaceGroupList.Count(); ++g) {
        SCOPED_TRACE("group " + std::to_string(g));
        ExpectSameGroup(actual.FaceGroupList[g], expected.FaceGroupList[g]);
        // Owner must be the copy's own group list, not the original's.
        EXPECT_EQ(actual.FaceGroupList[g].Owner, &actual.FaceGroupList);
    }
    if (auto* morphable = dynamic_cast<const TMorphableMeshObject*>(&expected)) {
        const auto& read = dynamic_cast<const TMorphableMeshObject&>(actual);
        ASSERT_EQ(read.MorphTargetList.Count(), morphable->MorphTargetList.Count());
        for (int t = 0; t < morphable->MorphTargetList.Count(); ++t) {
            ExpectSameBase(read.MorphTargetList[t], morphable->MorphTargetList[t]);
            // Each morph target read back must also point at the read object's target list.
            EXPECT_EQ(read.MorphTargetList[t].Owner, &read.MorphTargetList);
        }
    }
}

// Records the objects the list prepares after reading.
class TRecordingMeshObject : public TMeshObject {
    KZMV_PERSISTENT_CLASS(TRecordingMeshObject)
public:
    // This keeps the Owner seen at preparation time, so the test can check that the list sets
    // Owner before it calls PrepareAfterRead.
    void PrepareAfterRead() override { ownerWhenPrepared = Owner; }
    TMeshObjectList* ownerWhenPrepared = nullptr;
};
// As a namespace-scope initializer, this registers the class before any test runs, so a list
// archive that names it can be read back.
const bool recordingRegistered = RegisterPersistentClass<TRecordingMeshObject>();

// A list with every kind: a morphable object with light-map coordinates (TMeshObject
// version 1), two morph targets, the three group kinds with and without light-map slots
// (TFaceGroup versions 1 and 0); a plain object without light-map coordinates (version 0).
void BuildEveryKind(TMeshObjectList& list) {
    auto& morphable = list.Add<TMorphableMeshObject>();
    morphable.MeshName = "figure";
    morphable.Shown = false;
    FillNumberedPositions(morphable.VertexPositions, 5, 1);
    FillNumberedPositions(morphable.VertexNormals, 5, 2);
    FillNumberedPositions(morphable.TextureCoords, 5, 3);
    // With these two light-map coordinates, the object is written as TMeshObject version 1.
    morphable.LightmapCoords.Append({0.25f, 0.75f});
    morphable.LightmapCoords.Append({-1.5f, 2});
    morphable.VertexColors.Append({1, 0.5f, 0.25f, 0.125f});
    morphable.DrawMode = dmFaceGroups;
    morphable.DrawOptions = BatchByMaterial;
    TMeshMorphTarget& smile = morphable.MorphTargetList.AddTarget("smile");
    FillNumberedPositions(smile.VertexPositions, 5, 4);
    smile.Shown = false;
    TMeshMorphTarget& frown = morphable.MorphTargetList.AddTarget("frown");
    FillNumberedPositions(frown.VertexNormals, 5, 5);

    auto& plain = morphable.FaceGroupList.Add<TFGVertexIndexList>();
    plain.GroupMaterialName = "bami101.bmp";
    // A set slot makes this group write TFaceGroup version 1. The next group keeps the default
    // slot, which the older-versions test shows is -1.
    plain.LightmapSlot = 2;
    plain.PrimitiveMode = pmQuads;
    FillIndices(plain.VertexIndexList, {0, 1, 2, 3});
    auto& normalTex = morphable.FaceGroupList.Add<TFGVertexNormalTexIndexList>();
    normalTex.GroupMaterialName = "bami102.bmp";
    normalTex.AddCorner(0, 1, 2);
    normalTex.AddCorner(3, 4, 0);
    normalTex.AddCorner(1, 2, 3);
    auto& corners = morphable.FaceGroupList.Add<TFGIndexTexCoordList>();
    corners.LightmapSlot = 0;
    corners.PrimitiveMode = pmTriangleFan;
    corners.Add(4, {0.5f, 0.5f, 0});
    corners.Add(3, {1, 0, 0});
    corners.Add(2, {0, 1, 0});
    // Equal classes in one list are written by index after the first.
    morphable.FaceGroupList.Add<TFGVertexNormalTexIndexList>().GroupMaterialName = "bami101.bmp";

    // The second object has no light-map coordinates, so it takes the version-0 path.
    auto& second = list.Add<TMeshObject>();
    second.MeshName = "plain";
    second.DrawMode = dmTriangleStrip;
    FillNumberedPositions(second.VertexPositions, 3, 6);
}

// The copy is made through CopyFrom, which writes the list and reads it back. Only the first two
// objects are compared field by field. The recording object serves only to show when Owner is set.
TEST(MeshArchives, AListOfEveryKindReadsBackFieldByField) {
    TMeshObjectList original;
    BuildEveryKind(original);
    original.Add<TRecordingMeshObject>();
    TMeshObjectList copy;
    copy.CopyFrom(original);
    ASSERT_EQ(copy.Count(), original.Count());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        ExpectSameMesh(copy[i], original[i]);
        EXPECT_EQ(copy[i].Owner, &copy);
    }
    EXPECT_EQ(dynamic_cast<TRecordingMeshObject&>(copy[2]).ownerWhenPrepared, &copy);
}

TEST(MeshArchives, OlderVersionsGiveTheDefaultsOfTheirMissingFields) {
    // Reading a version-0 archive over objects that hold the newer fields.
    TMeshObject withoutLightmaps;
    withoutLightmaps.VertexPositions.AppendXyz(1, 2, 3);
    TMeshObject target;
    target.LightmapCoords.Append({1, 1});
    // The target already holds light-map coordinates. Reading a version-0 archive clears them
    // rather than keeping the stale pair.
    target.CopyFrom(withoutLightmaps);
    EXPECT_EQ(target.LightmapCoords.Count(), 0);

    TFGVertexIndexList withoutSlot;
    TFGVertexIndexList group;
    group.LightmapSlot = 4;
    // A slot of 4 before the read becomes the default -1.
    group.CopyFrom(withoutSlot);
    EXPECT_EQ(group.LightmapSlot, -1);

    // A version-0 base object has no Shown flag: it reads as shown.
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    writer.WriteInteger(0);
    writer.WriteString("old");
    TAffineVectorList().StoreTo(writer);
    TAffineVectorList().StoreTo(writer);
    stream.Seek(0);
    TBinaryReader reader(stream);
    TBaseMeshObject old;
    // Setting false first means the true read back can only come from the reader's default.
    old.Shown = false;
    old.RestoreFrom(reader);
    EXPECT_EQ(old.MeshName, "old");
    EXPECT_TRUE(old.Shown);
}

// Each class reads its parent's part before its own version. So each archive writes the parent
// parts validly and then the bad version number. The message always names the object's own class:
// in "face group part", TFGVertexIndexList is named although the bad version is the one read
// first.
TEST(MeshArchives, VersionsBeyondTheWrittenOnesAreRejected) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TPersistentObject>()> make;
        // Writes the archive of the parts before the rejected version, then that version.
        std::function<void(TBinaryWriter&)> write;
        const char* message;
    };
    TMeshObject mesh;
    TBaseMeshObject base;
    TFGVertexIndexList indexGroup;
    const Case cases[] = {
        {"base mesh object", [] { return std::make_unique<TBaseMeshObject>(); },
         [](TBinaryWriter& w) { w.WriteInteger(2); }, "TBaseMeshObject : unknown archive version 2"},
        {"mesh object", [] { return std::make_unique<TMeshObject>(); },
         [&](TBinaryWriter& w) { base.StoreTo(w), w.WriteInteger(2); }, "TMeshObject : unknown archive version 2"},
        {"morphable mesh object", [] { return std::make_unique<TMorphableMeshObject>(); },
         [&](TBinaryWriter& w) { mesh.StoreTo(w), w.WriteInteger(1); },
         "TMorphableMeshObject : unknown archive version 1"},
        {"morph target", [] { return std::make_unique<TMeshMorphTarget>(); },
         [&](TBinaryWriter& w) { base.StoreTo(w), w.WriteInteger(1); }, "TMeshMorphTarget : unknown archive version 1"},
        {"face group part", [] { return std::make_unique<TFGVertexIndexList>(); },
         [](TBinaryWriter& w) { w.WriteInteger(2); }, "TFGVertexIndexList : unknown archive version 2"},
        {"vertex index list", [] { return std::make_unique<TFGVertexIndexList>(); },
         [&](TBinaryWriter& w) { indexGroup.TFaceGroup::StoreTo(w), w.WriteInteger(1); },
         "TFGVertexIndexList : unknown archive version 1"},
        {"normal-texture group", [] { return std::make_unique<TFGVertexNormalTexIndexList>(); },
         [&](TBinaryWriter& w) { indexGroup.StoreTo(w), w.WriteInteger(1); },
         "TFGVertexNormalTexIndexList : unknown archive version 1"},
        {"corner texture group", [] { return std::make_unique<TFGIndexTexCoordList>(); },
         [&](TBinaryWriter& w) { indexGroup.StoreTo(w), w.WriteInteger(1); },
         "TFGIndexTexCoordList : unknown archive version 1"},
        {"negative version", [] { return std::make_unique<TBaseMeshObject>(); },
         [](TBinaryWriter& w) { w.WriteInteger(-1); }, "TBaseMeshObject : unknown archive version -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        TBinaryWriter writer(stream);
        c.write(writer);
        stream.Seek(0);
        TBinaryReader reader(stream);
        auto object = c.make();
        // A try block is used instead of EXPECT_THROW so that the exception message can be
        // compared too.
        try {
            object->RestoreFrom(reader);
            ADD_FAILURE() << "no error";
        } catch (const EFilerException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(MeshArchives, AnOptionsSizeOtherThanOneIsAnInternalError) {
    // A mesh object archive of version 0 whose options size is 2.
    TMemoryStream archive;
    TBinaryWriter w(archive);
    TBaseMeshObject().StoreTo(w);
    w.WriteInteger(0);
    TAffineVectorList().StoreTo(w);
    TVectorList().StoreTo(w);
    TFaceGroups().StoreTo(w);
    w.WriteInteger(0);
    // An options size of 2 raises EAssertionFailed, not the EFilerException used for bad versions.
    w.WriteInteger(2);
    archive.Seek(0);
    TBinaryReader reader(archive);
    TMeshObject mesh;
    EXPECT_THROW(mesh.RestoreFrom(reader), EAssertionFailed);
}

// A generic list holding a vector list is written once. Reading it into each of the three typed
// lists fails with EInvalidCast. The stream is rewound before each read, and each read gets a
// fresh reader.
TEST(MeshArchives, AnItemOfAnotherClassIsRejected) {
    TPersistentObjectList foreign;
    foreign.Append(std::make_unique<TAffineVectorList>());
    TMemoryStream stream;
    TBinaryWriter writer(stream);
    foreign.StoreTo(writer);
    std::unique_ptr<TPersistentObjectList> lists[] = {
        std::make_unique<TMeshObjectList>(), std::make_unique<TFaceGroups>(), std::make_unique<TMeshMorphTargetList>()};
    for (auto& list : lists) {
        SCOPED_TRACE(list->ClassName());
        stream.Seek(0);
        TBinaryReader reader(stream);
        EXPECT_THROW(list->RestoreFrom(reader), EInvalidCast);
    }
}

}  // namespace
}  // namespace kzmv
