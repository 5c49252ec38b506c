// The platform pieces mesh drawing relies on: capabilities, the state cache and the
// material library, in a real OpenGL context.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/exceptions.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/materials.h"
#include "platform/scene/render_context.h"
#include "tests/support/gl_test_context.h"

namespace kzmv {
namespace {

using kzmv::testing::IntegerState;
using kzmv::testing::IsEnabled;
using kzmv::testing::TGLTestContext;

// Without a current context, detection reports neither feature and leaves the lock function
// pointer null.
TEST(GLCapabilities, NothingWithoutACurrentContext) {
    const TGLCapabilities capabilities = TGLCapabilities::Detect();
    EXPECT_FALSE(capabilities.MultiTexturing);
    EXPECT_FALSE(capabilities.CompiledVertexArrays);
    EXPECT_EQ(capabilities.LockArrays, nullptr);
}

TEST(GLCapabilities, MesaOffersASecondUnitAndCompiledArrays) {
    TGLTestContext context;
    const TGLCapabilities capabilities = TGLCapabilities::Detect();
    EXPECT_TRUE(capabilities.MultiTexturing);
    // ASSERT rather than EXPECT, so the lock pointer is never called when detection found nothing.
    ASSERT_TRUE(capabilities.CompiledVertexArrays);
    // Locking and unlocking vertex 0 through the detected functions must raise no OpenGL error.
    capabilities.LockArrays(0, 1);
    capabilities.UnlockArrays();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// The cache keeps its own record of each capability and sends a request only when it differs from
// that record.
TEST(GLStateCache, RequestsForTheStateInForceSendNothing) {
    TGLTestContext context;
    TGLStateCache states;
    states.Enable(GL_CULL_FACE);
    EXPECT_TRUE(IsEnabled(GL_CULL_FACE));
    // A direct call makes the cache's record stale. The cache still believes culling is on.
    glDisable(GL_CULL_FACE);  // behind the cache's back
    states.Enable(GL_CULL_FACE);
    EXPECT_FALSE(IsEnabled(GL_CULL_FACE)) << "a known state must not be sent again";
    // Disable is a change by the cache's record, so it is sent. The Enable after it is then sent
    // too.
    states.Disable(GL_CULL_FACE);
    states.Enable(GL_CULL_FACE);
    EXPECT_TRUE(IsEnabled(GL_CULL_FACE));
}

TEST(GLStateCache, PoppingTheEnableStateRestoresWhatTheCacheKnows) {
    TGLTestContext context;
    TGLStateCache states;
    states.Disable(GL_LIGHTING);
    states.PushEnableState();
    states.Enable(GL_LIGHTING);
    // After the pop, OpenGL is back to lighting off, and the cache's record matches it.
    states.PopEnableState();
    EXPECT_FALSE(IsEnabled(GL_LIGHTING));
    states.Enable(GL_LIGHTING);  // the cache knows it is off again, so this is sent
    EXPECT_TRUE(IsEnabled(GL_LIGHTING));
    // The push and pop leave the attribute stack at depth 0.
    EXPECT_EQ(IntegerState(GL_ATTRIB_STACK_DEPTH), 0);
    // A pop with nothing pushed throws.
    EXPECT_THROW(states.PopEnableState(), EAssertionFailed);
}

TEST(GLStateCache, InvertFrontFaceTogglesTheWinding) {
    TGLTestContext context;
    TGLStateCache states;
    // Starting from OpenGL's initial counter-clockwise winding, each call flips it. FrontFace()
    // reports the winding the cache holds.
    states.InvertFrontFace();
    EXPECT_EQ(IntegerState(GL_FRONT_FACE), GL_CW);
    states.InvertFrontFace();
    EXPECT_EQ(IntegerState(GL_FRONT_FACE), GL_CCW);
    EXPECT_EQ(states.FrontFace(), static_cast<GLenum>(GL_CCW));
}

TEST(GLStateCache, MaterialColoursAreSentAgainAfterAReset) {
    TGLTestContext context;
    TGLStateCache states;
    TMaterialColors colors;
    colors.Diffuse = {0.5f, 0.25f, 1, 1};
    states.SetMaterialColors(colors);
    const std::array<float, 4> other{0, 0, 0, 1};
    // Writes diffuse straight to OpenGL, so the cache's record of the colours is now stale.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, other.data());  // as colour tracking would
    states.SetMaterialColors(colors);
    std::array<float, 4> diffuse{};
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse[0], 0) << "known colours are not sent again";
    // Reset makes the cache forget the colours it knows, so the next set sends all of them again.
    states.ResetMaterialColors();
    states.SetMaterialColors(colors);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse.data());
    EXPECT_EQ(diffuse[0], 0.5f);
    EXPECT_EQ(diffuse[1], 0.25f);
}

// A duplicate name gets the next free numeric suffix: "bami101.bmp" becomes "bami101.bmp1", then
// "bami101.bmp2". Lookup matches case exactly, and the empty name finds nothing.
TEST(MaterialLibrary, NamesAreFoundExactlyAndKeptUnique) {
    TMaterialLibrary library;
    TLibMaterial& first = library.Materials.Add("bami101.bmp");
    TLibMaterial& second = library.Materials.Add("bami101.bmp");
    TLibMaterial& third = library.Materials.Add("bami101.bmp");
    EXPECT_EQ(second.Name(), "bami101.bmp1");
    EXPECT_EQ(third.Name(), "bami101.bmp2");
    EXPECT_EQ(library.FindMaterialByName("bami101.bmp"), &first);
    EXPECT_EQ(library.FindMaterialByName("bami101.bmp2"), &third);
    EXPECT_EQ(library.FindMaterialByName("Bami101.bmp"), nullptr);
    EXPECT_EQ(library.FindMaterialByName(""), nullptr);
    EXPECT_EQ(first.Owner(), &library);
    EXPECT_EQ(library.Materials.Count(), 3);
}

TEST(MaterialLibrary, ANewMaterialHasTheInitialFaceColours) {
    TLibMaterial material;
    const TMaterialColors& colors = material.Material.FrontProperties;
    // These equal OpenGL's initial material values, and the texture starts disabled.
    EXPECT_EQ(colors.Ambient, (TColor4{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(colors.Diffuse, (TColor4{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(colors.Emission, (TColor4{0, 0, 0, 1}));
    EXPECT_EQ(colors.Specular, (TColor4{0, 0, 0, 1}));
    EXPECT_EQ(colors.Shininess, 0);
    EXPECT_TRUE(material.Material.Texture.Disabled);
}

TEST(MaterialLibrary, ApplyingSetsColoursAndTheTextureAndWithdrawingTurnsItOff) {
    TGLTestContext context;
    TGLStateCache states;
    TRenderContextInfo rci;
    // Apply and UnApply reach OpenGL state through the cache that the render context points to.
    rci.GLStates = &states;
    TMaterialLibrary library;
    TLibMaterial& material = library.Materials.Add("red");
    const std::vector<std::uint8_t> red{255, 0, 0};
    // A 1x1 red image. The texture is also switched on, since materials start with it disabled.
    material.Material.Texture.SetImage(TTextureImage::FromRgb(1, 1, red));
    material.Material.Texture.Disabled = false;

    material.Apply(rci);
    EXPECT_TRUE(IsEnabled(GL_TEXTURE_2D));
    // After Apply, the texture has a non-zero handle and is the one bound to the 2D target.
    EXPECT_NE(material.Material.Texture.Handle(), 0u);
    EXPECT_EQ(IntegerState(GL_TEXTURE_BINDING_2D), static_cast<GLint>(material.Material.Texture.Handle()));
    std::array<float, 4> ambient{};
    glGetMaterialfv(GL_BACK, GL_AMBIENT, ambient.data());
    EXPECT_EQ(ambient[0], 0.2f);
    // UnApply returns false here and turns 2D texturing off again.
    EXPECT_FALSE(material.UnApply(rci));
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_2D));

    // With the texture disabled, Apply leaves 2D texturing off.
    material.Material.Texture.Disabled = true;
    material.Apply(rci);
    EXPECT_FALSE(IsEnabled(GL_TEXTURE_2D));
    material.UnApply(rci);

    // Releasing the library's handles sets the texture handle back to 0 with no OpenGL error.
    library.ReleaseGraphicsHandles();
    EXPECT_EQ(material.Material.Texture.Handle(), 0u);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST(MaterialLibrary, PreparingBuildsTheTextureOfAnEnabledPictureOnly) {
    TGLTestContext context;
    TLibMaterial material;
    material.Material.Texture.Disabled = false;
    // An enabled texture with no image gets no handle when prepared.
    material.PrepareBuildList();
    EXPECT_EQ(material.Material.Texture.Handle(), 0u) << "no picture, no texture";
    const std::vector<std::uint8_t> pixels(2 * 2 * 3, 128);
    material.Material.Texture.SetImage(TTextureImage::FromRgb(2, 2, pixels));
    // A 2x2 grey image is uploaded on prepare, and the handle names a real texture object.
    material.PrepareBuildList();
    const GLuint handle = material.Material.Texture.Handle();
    EXPECT_TRUE(glIsTexture(handle));
    // An emptied picture drops the texture the next time the material is prepared, in the
    // context; setting the picture itself makes no OpenGL call.
    material.Material.Texture.SetImage({});
    EXPECT_TRUE(glIsTexture(handle));
    material.PrepareBuildList();
    EXPECT_FALSE(glIsTexture(handle));
}

// Each 3-byte RGB pixel becomes 4 bytes with alpha 255. A 2x2 image needs 12 bytes, so 6 bytes
// throw.
TEST(TextureImage, RgbPixelsGainAnOpaqueAlpha) {
    const std::vector<std::uint8_t> rgb{1, 2, 3, 4, 5, 6};
    const TTextureImage image = TTextureImage::FromRgb(2, 1, rgb);
    EXPECT_EQ(image.Rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    EXPECT_THROW(TTextureImage::FromRgb(2, 2, rgb), EAssertionFailed);
}

}  // namespace
}  // namespace kzmv
