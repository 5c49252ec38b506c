// A base mesh drawn in a real OpenGL context: the cached list, the winding flip and library
// materials.
#include <gtest/gtest.h>

#include <memory>

#include "meshes/free_form.h"
#include "platform/scene/materials.h"
#include "tests/meshes/gl_mesh_helpers.h"

namespace kzmv {
namespace {

using namespace kzmv::testing;

TEST(BaseMeshDrawing, CachedListShowsOldVerticesUntilTheStructureChanges) {
    GLFixture gl;
    TFreeForm mesh;
    TMeshObject& quad = AddQuad(mesh, -1, 0);
    mesh.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), White);
    EXPECT_EQ(gl.At(Right), Black);
    EXPECT_TRUE(mesh.HasValidCachedList());

    MoveQuad(quad, 0, 1);
    gl.context.Clear(0, 0, 0);
    mesh.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), White) << "the list was rebuilt without a structure change";
    EXPECT_EQ(gl.At(Right), Black);

    mesh.InvalidateStructure();
    gl.context.Clear(0, 0, 0);
    mesh.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), Black);
    EXPECT_EQ(gl.At(Right), White);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    mesh.ReleaseGraphicsHandles();
}

TEST(BaseMeshDrawing, InvertedWindingIsFlippedForTheMeshAndRestoredAfterIt) {
    struct Case {
        const char* name;
        TMeshNormalsOrientation orientation;
        TRgba wantLeft;
    };
    // With back faces culled, the left quad (counter-clockwise) is culled only when the
    // winding is flipped around it; the right quad, drawn next, must see the winding again.
    const Case cases[] = {
        {"default winding", TMeshNormalsOrientation::mnoDefault, White},
        {"inverted winding", TMeshNormalsOrientation::mnoInvert, Black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GLFixture gl;
        gl.states.Enable(GL_CULL_FACE);
        TFreeForm left, right;
        AddQuad(left, -1, 0);
        AddQuad(right, 0, 1);
        left.SetNormalsOrientation(c.orientation);
        left.Render(gl.rci);
        EXPECT_EQ(IntegerState(GL_FRONT_FACE), GL_CCW);
        EXPECT_EQ(gl.states.FrontFace(), static_cast<GLenum>(GL_CCW));
        right.Render(gl.rci);
        EXPECT_EQ(gl.At(Left), c.wantLeft);
        EXPECT_EQ(gl.At(Right), White);
        left.ReleaseGraphicsHandles();
        right.ReleaseGraphicsHandles();
    }
}

// A library with the material "red": a 1 x 1 red texture, which tints whatever it is
// applied to whatever the texture coordinates.
std::unique_ptr<TMaterialLibrary> RedLibrary() {
    auto library = std::make_unique<TMaterialLibrary>();
    TLibMaterial& red = library->Materials.Add("red");
    red.Material.Texture.Disabled = false;
    red.Material.Texture.MinFilter = TMinFilter::miNearest;
    const std::uint8_t rgb[] = {255, 0, 0};
    red.Material.Texture.SetImage(TTextureImage::FromRgb(1, 1, rgb));
    return library;
}

// The left quad drawn through one face group that names "red".
void AddRedQuad(TBaseMesh& mesh) {
    TMeshObject& quad = AddQuad(mesh, -1, 0);
    quad.DrawMode = TMeshObjectMode::dmFaceGroups;
    auto& group = quad.FaceGroupList.Add<TFGVertexIndexList>();
    group.GroupMaterialName = "red";
    for (int i = 0; i < 6; ++i) group.AddIndex(i);
}

TEST(BaseMeshDrawing, FaceGroupsDrawWithTheLibraryMaterialsTheyName) {
    GLFixture gl;
    auto library = RedLibrary();
    TFreeForm mesh;
    AddRedQuad(mesh);
    mesh.SetMaterialLibrary(library.get());
    mesh.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), Red);
    EXPECT_TRUE(mesh.MaterialsBound());
    EXPECT_EQ(gl.rci.MaterialLibrary, nullptr);  // the pass's library is put back
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_2D));

    mesh.SetUseMeshMaterials(false);
    gl.context.Clear(0, 0, 0);
    mesh.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), White);
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    mesh.ReleaseGraphicsHandles();
}

TEST(BaseMeshDrawing, DestroyedLibraryLeavesDrawingWithoutMaterials) {
    GLFixture gl;
    auto library = RedLibrary();
    TFreeForm mesh;
    AddRedQuad(mesh);
    mesh.SetMaterialLibrary(library.get());
    mesh.Render(gl.rci);
    ASSERT_EQ(gl.At(Left), Red);

    library->ReleaseGraphicsHandles();
    library.reset();
    EXPECT_EQ(mesh.MaterialLibrary(), nullptr);
    gl.context.Clear(0, 0, 0);
    mesh.Render(gl.rci);
    EXPECT_EQ(gl.At(Left), White);
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    mesh.ReleaseGraphicsHandles();
}

TEST(BaseMeshDrawing, DestroyingAMeshLeavesItsLibrarysTextures) {
    GLFixture gl;
    auto library = RedLibrary();
    {
        TFreeForm mesh;
        AddRedQuad(mesh);
        mesh.SetMaterialLibrary(library.get());
        mesh.Render(gl.rci);
        ASSERT_NE(library->Materials[0].Material.Texture.Handle(), 0u);
        mesh.TSceneObject::ReleaseGraphicsHandles();
    }
    // The library is shared: another mesh drawn with it keeps its texture.
    EXPECT_NE(library->Materials[0].Material.Texture.Handle(), 0u);
    library->ReleaseGraphicsHandles();
}

}  // namespace
}  // namespace kzmv
