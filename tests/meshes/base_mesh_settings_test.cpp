// Library links, material binding, the winding setting and copying of a base mesh.
#include <gtest/gtest.h>

#include <memory>

#include "meshes/actor.h"
#include "meshes/free_form.h"
#include "platform/scene/materials.h"
#include "skeleton/skeleton.h"

namespace kzmv {
namespace {

// Counts the SceneChanged notifications that reach a viewer registered with the scene, so a test
// can tell whether a setter notified anything. Tests set changes back to 0 after their setup, so
// only the call under test is counted.
class CountingViewer : public TSceneViewerLink {
public:
    void SceneChanged() override { ++changes; }
    int changes = 0;
};

// One mesh object with one face group that names the material "red".
TFGVertexIndexList& AddRedGroup(TBaseMesh& mesh) {
    // The three positions make a single triangle, and the group's indices 0, 1 and 2 name them in
    // order. The group is returned by reference so that a test can later read its BoundMaterial.
    auto& object = mesh.MeshObjects().Add<TMeshObject>();
    object.DrawMode = TMeshObjectMode::dmFaceGroups;
    object.VertexPositions.AppendXyz(0, 0, 0);
    object.VertexPositions.AppendXyz(1, 0, 0);
    object.VertexPositions.AppendXyz(0, 1, 0);
    auto& group = object.FaceGroupList.Add<TFGVertexIndexList>();
    group.GroupMaterialName = "red";
    for (const int i : {0, 1, 2}) group.AddIndex(i);
    return group;
}

// Fields are built in declaration order, and that order matters: scene must exist before mesh is
// added to it, mesh before AddRedGroup fills it, and viewer before the constructor registers it.
struct MeshInScene {
    TScene scene;
    CountingViewer viewer;
    // The scene takes the unique_ptr; the fixture keeps only a reference to the child the scene
    // holds.
    TFreeForm& mesh = scene.Objects().AddChild(std::make_unique<TFreeForm>());
    TFGVertexIndexList& group = AddRedGroup(mesh);

    // The viewer is registered after the members are built, so the changes made by AddRedGroup are
    // not counted. A fresh fixture therefore starts at zero changes, which the winding test relies
    // on.
    MeshInScene() { scene.AddViewer(viewer); }
};

// These are the defaults every other test starts from: mesh materials on, no libraries linked,
// default winding, no centring flags, nothing bound and no direct drawing.
TEST(BaseMeshMaterials, NewMeshUsesMeshMaterialsWithoutLibraries) {
    TFreeForm mesh;
    EXPECT_TRUE(mesh.UseMeshMaterials());
    EXPECT_EQ(mesh.MaterialLibrary(), nullptr);
    EXPECT_EQ(mesh.LightmapLibrary(), nullptr);
    EXPECT_EQ(mesh.NormalsOrientation(), TMeshNormalsOrientation::mnoDefault);
    EXPECT_EQ(mesh.AutoCentering, 0);
    EXPECT_FALSE(mesh.SkipMissingTextures);
    EXPECT_FALSE(mesh.MaterialsBound());
    EXPECT_FALSE(mesh.DirectDraw());
}

// Binding matches the group's GroupMaterialName "red" against the library entry of that name and
// stores a pointer to that entry. Unbinding sets the pointer back to null.
TEST(BaseMeshMaterials, BindingLooksMaterialsUpByName) {
    MeshInScene fixture;
    TMaterialLibrary library;
    TLibMaterial& red = library.Materials.Add("red");
    fixture.mesh.SetMaterialLibrary(&library);
    fixture.mesh.BindMeshMaterials();
    EXPECT_TRUE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, &red);
    fixture.mesh.UnbindMeshMaterials();
    EXPECT_FALSE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, nullptr);
}

// Passing the library that is already linked must neither notify the viewer nor drop the binding
// made with it.
TEST(BaseMeshMaterials, SettingTheSameLibraryDoesNothing) {
    MeshInScene fixture;
    TMaterialLibrary library;
    TLibMaterial& red = library.Materials.Add("red");
    fixture.mesh.SetMaterialLibrary(&library);
    fixture.mesh.BindMeshMaterials();
    fixture.mesh.LocalHalfExtents();
    fixture.viewer.changes = 0;
    fixture.mesh.SetMaterialLibrary(&library);
    EXPECT_EQ(fixture.viewer.changes, 0);
    EXPECT_TRUE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, &red);
}

// A second library counts as a change even though it holds a material of the same name. The old
// binding is dropped without binding to the new library, and the viewer is told exactly once.
TEST(BaseMeshMaterials, AnotherLibraryDropsTheBinding) {
    MeshInScene fixture;
    TMaterialLibrary first, second;
    first.Materials.Add("red");
    second.Materials.Add("red");
    fixture.mesh.SetMaterialLibrary(&first);
    fixture.mesh.BindMeshMaterials();
    fixture.viewer.changes = 0;
    fixture.mesh.SetMaterialLibrary(&second);
    EXPECT_EQ(fixture.mesh.MaterialLibrary(), &second);
    EXPECT_FALSE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, nullptr);
    EXPECT_EQ(fixture.viewer.changes, 1);
}

// The libraries go out of scope at the end of the inner block while the mesh lives on. The mesh
// must then report no links and no binding rather than keep pointers to them. The ASSERT makes
// sure a binding existed beforehand.
TEST(BaseMeshMaterials, DestroyedLibrariesLeaveTheLinksEmpty) {
    MeshInScene fixture;
    {
        TMaterialLibrary library, lightmaps;
        library.Materials.Add("red");
        fixture.mesh.SetMaterialLibrary(&library);
        fixture.mesh.SetLightmapLibrary(&lightmaps);
        fixture.mesh.BindMeshMaterials();
        ASSERT_NE(fixture.group.BoundMaterial, nullptr);
    }
    EXPECT_EQ(fixture.mesh.MaterialLibrary(), nullptr);
    EXPECT_EQ(fixture.mesh.LightmapLibrary(), nullptr);
    EXPECT_FALSE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, nullptr);
}

// This is the opposite order: the mesh, linked twice to one library, is destroyed first, and the
// library only at the end of the test. The count shows the library is still intact after the mesh
// is gone.
TEST(BaseMeshMaterials, LibraryOutlivingTheMeshForgetsIt) {
    TMaterialLibrary library;
    library.Materials.Add("red");
    {
        TFreeForm mesh;
        AddRedGroup(mesh);
        mesh.SetMaterialLibrary(&library);
        mesh.SetLightmapLibrary(&library);
        mesh.BindMeshMaterials();
    }
    // The library must not tell the destroyed mesh anything when it goes in turn.
    EXPECT_EQ(library.Materials.Count(), 1);
}

TEST(BaseMeshMaterials, SwitchingMeshMaterialsOffUnbinds) {
    MeshInScene fixture;
    TMaterialLibrary library;
    library.Materials.Add("red");
    fixture.mesh.SetMaterialLibrary(&library);
    fixture.mesh.BindMeshMaterials();
    fixture.viewer.changes = 0;
    // Setting the value already held is no change: nothing is notified and the binding stays.
    fixture.mesh.SetUseMeshMaterials(true);
    EXPECT_EQ(fixture.viewer.changes, 0);
    EXPECT_TRUE(fixture.mesh.MaterialsBound());
    // Turning mesh materials off unbinds and notifies once. Turning them on again notifies a
    // second time, but the test does not ask for a new binding.
    fixture.mesh.SetUseMeshMaterials(false);
    EXPECT_FALSE(fixture.mesh.UseMeshMaterials());
    EXPECT_FALSE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, nullptr);
    EXPECT_EQ(fixture.viewer.changes, 1);
    fixture.mesh.SetUseMeshMaterials(true);
    EXPECT_EQ(fixture.viewer.changes, 2);
}

TEST(BaseMeshMaterials, StructureChangeDropsTheBinding) {
    MeshInScene fixture;
    TMaterialLibrary library;
    library.Materials.Add("red");
    fixture.mesh.SetMaterialLibrary(&library);
    fixture.mesh.BindMeshMaterials();
    // InvalidateStructure must drop the binding, so the groups do not keep material pointers bound
    // before the change.
    fixture.mesh.InvalidateStructure();
    EXPECT_FALSE(fixture.mesh.MaterialsBound());
    EXPECT_EQ(fixture.group.BoundMaterial, nullptr);
}

TEST(BaseMeshSettings, WindingSettingChangesTheStructureOnlyWhenChanged) {
    MeshInScene fixture;
    // mnoDefault is already the value of a new mesh, so this call is no change and the count,
    // which starts at zero in the fixture, stays at zero. The switch to mnoInvert then notifies
    // once.
    fixture.mesh.SetNormalsOrientation(TMeshNormalsOrientation::mnoDefault);
    EXPECT_EQ(fixture.viewer.changes, 0);
    fixture.mesh.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
    EXPECT_EQ(fixture.mesh.NormalsOrientation(), TMeshNormalsOrientation::mnoInvert);
    EXPECT_EQ(fixture.viewer.changes, 1);
}

// ---- copying -------------------------------------------------------------------------------

TEST(BaseMeshCopy, TakesSettingsSkeletonAndMeshObjects) {
    // Each setting checked below gets a non-default value in the source, so a copy that kept the
    // target's defaults would fail.
    TMaterialLibrary library, lightmaps;
    library.Materials.Add("red");
    TFreeForm source;
    AddRedGroup(source);
    source.SetNormalsOrientation(TMeshNormalsOrientation::mnoInvert);
    source.SetMaterialLibrary(&library);
    source.SetLightmapLibrary(&lightmaps);
    source.SetUseMeshMaterials(false);
    source.OverlaySkeleton = true;
    source.SkipMissingTextures = true;
    // Two flags are set together, so the copy must keep the whole set and not just one bit.
    source.AutoCentering = macCenterX | macCenterZ;
    // This builds a root bone "hip" (node 3) with one child "knee" (node 4), and one stored frame
    // named "pose".
    source.Skeleton().RootBoneList.AddBone(3, "hip").AddBone(4, "knee");
    source.Skeleton().StoredFrames.AddFrame().Name = "pose";

    MeshInScene target;
    AddRedGroup(target.mesh);  // two objects before the copy, one after
    target.mesh.CopyFrom(source);

    EXPECT_EQ(target.mesh.NormalsOrientation(), TMeshNormalsOrientation::mnoInvert);
    EXPECT_EQ(target.mesh.MaterialLibrary(), &library);
    EXPECT_EQ(target.mesh.LightmapLibrary(), &lightmaps);
    EXPECT_FALSE(target.mesh.UseMeshMaterials());
    EXPECT_TRUE(target.mesh.OverlaySkeleton);
    EXPECT_TRUE(target.mesh.SkipMissingTextures);
    EXPECT_EQ(target.mesh.AutoCentering, macCenterX | macCenterZ);

    TSkeleton& skeleton = target.mesh.Skeleton();
    ASSERT_EQ(skeleton.RootBoneList.Count(), 1);
    EXPECT_EQ(skeleton.RootBoneList.BoneAt(0)->Name, "hip");
    ASSERT_EQ(skeleton.RootBoneList.BoneAt(0)->Count(), 1);
    EXPECT_EQ(skeleton.RootBoneList.BoneAt(0)->BoneAt(0)->NodeId, 4);
    // The copied bones must point at the target's skeleton, and the skeleton at the target mesh,
    // not at the source's.
    EXPECT_EQ(skeleton.RootBoneList.BoneAt(0)->OwningSkeleton, &skeleton);
    EXPECT_EQ(skeleton.OwnerMesh, static_cast<TSkeletonOwner*>(&target.mesh));
    ASSERT_EQ(skeleton.StoredFrames.Count(), 1);
    EXPECT_EQ(skeleton.StoredFrames.FrameAt(0)->Name, "pose");

    ASSERT_EQ(target.mesh.MeshObjects().Count(), 1);
    TMeshObject& copied = target.mesh.MeshObjects()[0];
    // The copied object is a new one owned by the target's list, not the source's object moved or
    // shared.
    EXPECT_NE(&copied, &source.MeshObjects()[0]);
    EXPECT_EQ(copied.Owner, &target.mesh.MeshObjects());
    EXPECT_EQ(copied.DrawMode, TMeshObjectMode::dmFaceGroups);
    ASSERT_EQ(copied.VertexPositions.Count(), 3);
    EXPECT_EQ(copied.VertexPositions[1].x, 1);
    ASSERT_EQ(copied.FaceGroupList.Count(), 1);
    EXPECT_EQ(copied.FaceGroupList[0].GroupMaterialName, "red");
    EXPECT_EQ(copied.FaceGroupList[0].Owner, &copied.FaceGroupList);
    source.MeshObjects()[0].VertexPositions[1] = {5, 5, 5};
    EXPECT_EQ(copied.VertexPositions[1].x, 1);  // a copy, not a share
    // The copy does not leave the target bound, even though the libraries are linked.
    EXPECT_FALSE(target.mesh.MaterialsBound());
}

// The copy makes the target depend on the library too, so when the library is destroyed the links
// of both the target and the source become null.
TEST(BaseMeshCopy, CopyNeverKeepsADestroyedLibrary) {
    TFreeForm source;
    MeshInScene target;
    {
        TMaterialLibrary library;
        source.SetMaterialLibrary(&library);
        source.SetLightmapLibrary(&library);
        target.mesh.CopyFrom(source);
        ASSERT_EQ(target.mesh.MaterialLibrary(), &library);
    }
    EXPECT_EQ(target.mesh.MaterialLibrary(), nullptr);
    EXPECT_EQ(target.mesh.LightmapLibrary(), nullptr);
    EXPECT_EQ(source.MaterialLibrary(), nullptr);
}

// The first LocalHalfExtents call works on the old vertex (1, 1, 1). After the copy the result
// must come from the single copied vertex (-7, 2, 3), whose coordinate sizes 7, 2 and 3 are the
// expected half extents. Nothing from the first call may survive the copy.
TEST(BaseMeshCopy, HalfExtentsFollowTheCopiedVertices) {
    TFreeForm source;
    source.MeshObjects().Add<TMeshObject>().VertexPositions.AppendXyz(-7, 2, 3);
    TFreeForm target;
    target.MeshObjects().Add<TMeshObject>().VertexPositions.AppendXyz(1, 1, 1);
    target.LocalHalfExtents();
    target.CopyFrom(source);
    const TVector4f half = target.LocalHalfExtents();
    EXPECT_EQ(half.x, 7);
    EXPECT_EQ(half.y, 2);
    EXPECT_EQ(half.z, 3);
}

}  // namespace
}  // namespace kzmv
