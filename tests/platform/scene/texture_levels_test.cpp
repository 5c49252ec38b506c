// Textures built by TTexture in an offscreen context of the test's display: every level of a
// power-of-two picture's chain is there, at its size, and holds the texels the driver's own
// generation gives (GL_GENERATE_MIPMAP on a texture of our own beside it), for the figure's
// bitmaps and for random pictures of several shapes. Under a renderer other than llvmpipe only
// the chain's completeness is checked: its own generation may round differently.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/pictures/picture_files.h"
#include "platform/scene/materials.h"
#include "tests/support/gl_test_context.h"

namespace kzmv {
namespace {

// Every level of the bound texture, from level 0 down to 1 x 1.
std::vector<TTextureImage> Levels(int width, int height) {
    std::vector<TTextureImage> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0;; ++level) {
        TTextureImage image;
        image.Width = std::max(1, width >> level);
        image.Height = std::max(1, height >> level);
        GLint storedWidth = 0, storedHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &storedWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &storedHeight);
        EXPECT_EQ(storedWidth, image.Width) << "level " << level;
        EXPECT_EQ(storedHeight, image.Height) << "level " << level;
        image.Rgba.assign(std::size_t(image.Width) * image.Height * 4, 0);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, image.Rgba.data());
        const bool last = image.Width == 1 && image.Height == 1;
        levels.push_back(std::move(image));
        if (last) break;
    }
    return levels;
}

std::vector<TTextureImage> OurLevels(const TTextureImage& picture) {
    TTexture texture;
    texture.Disabled = false;
    texture.SetImage(picture);
    glBindTexture(GL_TEXTURE_2D, texture.PrepareHandle());
    std::vector<TTextureImage> levels = Levels(picture.Width, picture.Height);
    texture.ReleaseHandle();
    return levels;
}

std::vector<TTextureImage> DriverLevels(const TTextureImage& picture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.Width, picture.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 picture.Rgba.data());
    std::vector<TTextureImage> levels = Levels(picture.Width, picture.Height);
    glDeleteTextures(1, &name);
    return levels;
}

TTextureImage RandomPicture(int width, int height, std::mt19937& random) {
    TTextureImage picture;
    picture.Width = width;
    picture.Height = height;
    picture.Rgba.resize(std::size_t(width) * height * 4);
    for (auto& byte : picture.Rgba) byte = static_cast<std::uint8_t>(random() & 0xFF);
    return picture;
}

TEST(TextureLevels, PowerOfTwoPicturesGetTheWholeChainTheDriverWouldMake) {
    const testing::TGLTestContext context;
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool sameRounding = renderer.find("llvmpipe") != std::string::npos;

    std::vector<std::pair<std::string, TTextureImage>> pictures;
    for (const char* name : {"bami101", "bami102", "bami103", "bami103_1", "bami103_2", "bami103_3", "bami103_4",
                             "bami103_5", "bami104", "bami105", "bami106"})
        pictures.emplace_back(name, LoadPictureFile(std::string(KZMV_SOURCE_DIR) + "/data/" + name + ".bmp"));
    std::mt19937 random(507);
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{256, 64}, {8, 32}, {1, 16}, {32, 1}, {2, 2}})
        pictures.emplace_back("random " + std::to_string(width) + "x" + std::to_string(height),
                              RandomPicture(width, height, random));

    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        const std::vector<TTextureImage> ours = OurLevels(picture);
        ASSERT_EQ(ours.front().Rgba, picture.Rgba);
        if (!sameRounding) continue;
        const std::vector<TTextureImage> driver = DriverLevels(picture);
        ASSERT_EQ(ours.size(), driver.size());
        for (std::size_t level = 1; level < ours.size(); ++level)
            EXPECT_EQ(ours[level].Rgba, driver[level].Rgba) << "level " << level;
    }
    if (!sameRounding) GTEST_SKIP() << "levels checked for completeness only: the renderer is " << renderer;
}

}  // namespace
}  // namespace kzmv
