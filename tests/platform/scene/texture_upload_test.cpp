// Texture pictures reach OpenGL lazily: a texture is built when a material is first
// prepared, a picture named by file is read only then, and a new picture is built again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/scene/materials.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/tiny_bitmap.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

// The RGBA bytes of level 0 of a 2D texture.
std::vector<std::uint8_t> TexturePixels(GLuint handle, int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class TextureUpload : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() / "kzmv_texture_upload.bmp";
        const std::vector<char> bytes = smd_test::TinyBitmap();
        std::ofstream(file_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove(file_); }

    fs::path file_;
    testing::TGLTestContext context_;
    TMaterialLibrary library_;
};

TEST_F(TextureUpload, PictureFileIsReadWhenTheTextureIsFirstBuilt) {
    TLibMaterial& material = library_.CreateTextureMaterial("late", file_.string(), false);
    const TTexture& texture = material.Material.Texture;
    EXPECT_TRUE(texture.Image().Empty());
    EXPECT_EQ(texture.Handle(), 0u);
    material.PrepareBuildList();
    ASSERT_EQ(texture.Image().Width, 2);
    ASSERT_NE(texture.Handle(), 0u);
    EXPECT_EQ(TexturePixels(texture.Handle(), 2, 2), smd_test::TinyBitmapRgba);
    EXPECT_EQ(testing::TakeGLError(), static_cast<GLenum>(GL_NO_ERROR));
    library_.ReleaseGraphicsHandles();
}

TEST_F(TextureUpload, MissingPictureFileLeavesTheTextureUnbuilt) {
    TLibMaterial& material = library_.CreateTextureMaterial("gone", "no_such_picture.bmp", false);
    EXPECT_NO_THROW(material.PrepareBuildList());
    EXPECT_TRUE(material.Material.Texture.Image().Empty());
    EXPECT_EQ(material.Material.Texture.Handle(), 0u);
}

TEST_F(TextureUpload, KeptPictureIsBuiltLazilyAndAgainAfterAChange) {
    TLibMaterial& material = library_.CreateTextureMaterial("kept", file_.string(), true);
    TTexture& texture = material.Material.Texture;
    EXPECT_EQ(texture.Handle(), 0u);
    material.PrepareBuildList();
    ASSERT_NE(texture.Handle(), 0u);

    TTextureImage red{1, 1, {200, 10, 20, 255}};
    const GLuint before = texture.Handle();
    texture.SetImage(red);  // no OpenGL call: the picture may change with no context current
    EXPECT_EQ(texture.Handle(), before);
    EXPECT_EQ(TexturePixels(texture.Handle(), 2, 2), smd_test::TinyBitmapRgba);
    material.PrepareBuildList();
    ASSERT_EQ(texture.Handle(), before);  // uploaded again under the same name
    EXPECT_EQ(TexturePixels(texture.Handle(), 1, 1), red.Rgba);

    texture.SetImage({});
    material.PrepareBuildList();
    EXPECT_EQ(texture.Handle(), 0u) << "an emptied picture has no texture";
    library_.ReleaseGraphicsHandles();
}

}  // namespace
}  // namespace kzmv
