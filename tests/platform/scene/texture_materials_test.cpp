// Texture materials of the material library: settings, picture reading, file lookup and the
// errors of missing and unreadable files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/exceptions.h"
#include "platform/scene/materials.h"
#include "tests/support/tiny_bitmap.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TMaterialLibrary and a temporary folder with bitmaps in known places.
// SetUp first removes any folder left from an earlier run.
class TextureMaterials : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / "kzmv_texture_materials";
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "first");
        fs::create_directories(folder_ / "second");
        // tiny.bmp lies in second and at the top, never in first, so a search through first and
        // then second can only find it in second.
        Write(folder_ / "second" / "tiny.bmp", smd_test::TinyBitmap());
        Write(folder_ / "tiny.bmp", smd_test::TinyBitmap());
        // Bitmap bytes under a .png name: the file opens, but its extension is rejected.
        Write(folder_ / "tiny.png", smd_test::TinyBitmap());
        // A .bmp name with text content, for the invalid-bitmap error.
        const std::string text = "not a bitmap";
        Write(folder_ / "broken.bmp", {text.begin(), text.end()});
    }
    void TearDown() override { fs::remove_all(folder_); }

    static void Write(const fs::path& file, const std::vector<char>& bytes) {
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Full path of a name inside the test folder, as a string for the library's calls.
    std::string In(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
    TMaterialLibrary library_;
};

TEST_F(TextureMaterials, SettingsAndPictureOfAKeptPicture) {
    // The final true keeps the picture: it is read at once and the image class is
    // TPersistentImage. With false, only the file name is stored (see WithoutKeepingThePicture).
    TLibMaterial& material = library_.CreateTextureMaterial("tex", In("tiny.bmp"), true);
    EXPECT_EQ(material.Name(), "tex");
    EXPECT_EQ(library_.FindMaterialByName("tex"), &material);
    const TTexture& texture = material.Material.Texture;
    EXPECT_EQ(texture.MinFilter, TMinFilter::miLinearMipmapLinear);
    EXPECT_EQ(texture.MagFilter, TMagFilter::maLinear);
    EXPECT_EQ(texture.TextureMode, TTextureMode::tmModulate);
    EXPECT_FALSE(texture.Disabled);
    EXPECT_EQ(texture.ImageClassName, "TPersistentImage");
    const TMaterialColors& colors = material.Material.FrontProperties;
    EXPECT_EQ(colors.Ambient, (TColor4{0.2f, 0.2f, 0.2f, 1}));
    EXPECT_EQ(colors.Diffuse, (TColor4{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_EQ(colors.Emission, (TColor4{0, 0, 0, 1}));
    EXPECT_EQ(colors.Specular, (TColor4{0, 0, 0, 1}));
    EXPECT_EQ(colors.Shininess, 0.0f);
    ASSERT_EQ(texture.Image().Width, 2);
    ASSERT_EQ(texture.Image().Height, 2);
    EXPECT_EQ(texture.Image().Rgba, smd_test::TinyBitmapRgba);
}

TEST_F(TextureMaterials, NamesAreMadeUnique) {
    // An empty file name is accepted and leaves the material without a picture, as the check of
    // Materials[0] shows.
    library_.CreateTextureMaterial("a", "", true);
    library_.CreateTextureMaterial("a", "", true);
    library_.CreateTextureMaterial("a", "", true);
    ASSERT_EQ(library_.Materials.Count(), 3);
    // The first material keeps the name asked for; later ones get a numeric suffix counting from
    // 1.
    EXPECT_EQ(library_.Materials[1].Name(), "a1");
    EXPECT_EQ(library_.Materials[2].Name(), "a2");
    EXPECT_TRUE(library_.Materials[0].Material.Texture.Image().Empty());
}

TEST_F(TextureMaterials, ErrorsOfPictureFiles) {
    struct Case {
        const char* name;
        std::string fileName;
        const char* errorClass;
        std::string message;
    };
    // A missing file and a folder both fail to open with ETexture, whatever the extension. Only a
    // file that opens reaches the extension check and then the bitmap check, and these raise
    // EInvalidGraphic.
    const std::vector<Case> cases = {
        {"missing file", "nothere.bmp", "ETexture", "Could not open file: nothere.bmp"},
        {"missing file of an unknown kind", "nothere.png", "ETexture", "Could not open file: nothere.png"},
        {"folder instead of a file", In("first"), "ETexture", "Could not open file: " + In("first")},
        {"existing file of an unknown kind", In("tiny.png"), "EInvalidGraphic",
         "Unknown picture file extension (.png)"},
        {"file that is not a bitmap", In("broken.bmp"), "EInvalidGraphic", "Bitmap image is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = library_.Materials.Count();
        try {
            library_.CreateTextureMaterial("m", c.fileName, true);
            ADD_FAILURE() << "no error";
        } catch (const Exception& error) {
            // ClassName gives the exception's class as text, so one catch of the base Exception
            // covers both kinds.
            EXPECT_STREQ(error.ClassName(), c.errorClass);
            EXPECT_EQ(error.Message(), c.message);
        }
        // The material was appended before the picture was read, and stays without one.
        ASSERT_EQ(library_.Materials.Count(), before + 1);
        EXPECT_TRUE(library_.Materials[before].Material.Texture.Image().Empty());
    }
}

TEST_F(TextureMaterials, WithoutKeepingThePictureOnlyTheNameIsStored) {
    TLibMaterial& material = library_.CreateTextureMaterial("later", "nothere.bmp", false);
    EXPECT_EQ(material.Material.Texture.ImageClassName, "TPicFileImage");
    EXPECT_EQ(material.Material.Texture.PictureFileName, "nothere.bmp");
    EXPECT_TRUE(material.Material.Texture.Image().Empty());
    EXPECT_FALSE(material.Material.Texture.Disabled);
}

TEST_F(TextureMaterials, TexturePathsAreSplitAndTrimmed) {
    // Entries are split on ';', trimmed of spaces and tabs, and empty ones are dropped. A '/' is
    // added unless the entry already ends in '/' or '\'.
    library_.SetTexturePaths(" a ;; b/ ;\t;c; d\\");
    // The text is kept exactly as set; only TextureFolders gives the parsed list.
    EXPECT_EQ(library_.TexturePaths(), " a ;; b/ ;\t;c; d\\");
    EXPECT_EQ(library_.TextureFolders(), (std::vector<std::string>{"a/", "b/", "c/", "d\\"}));
    library_.SetTexturePaths("");
    EXPECT_TRUE(library_.TextureFolders().empty());
}

TEST_F(TextureMaterials, FileLookupThroughHookFoldersAndCurrentFolder) {
    // Since first lacks tiny.bmp, success shows that a miss in one folder moves the search on to
    // the next.
    library_.SetTexturePaths(In("first") + ";" + In("second"));
    // Found in the second folder only.
    EXPECT_EQ(library_.CreateTextureMaterial("f", "tiny.bmp", true).Material.Texture.Image().Width, 2);

    // The hook's name is looked for; the error names the file as handed in.
    library_.SetTexturePaths("");
    std::string seen;
    // The hook gets the name by reference and may replace it; the replacement is what is opened.
    library_.OnTextureNeeded = [&](TMaterialLibrary& sender, std::string& fileName) {
        EXPECT_EQ(&sender, &library_);
        seen = fileName;
        fileName = "gone.bmp";
    };
    try {
        // tiny.bmp exists at this full path, so the error can only come from opening the hook's
        // replacement.
        library_.CreateTextureMaterial("h", In("tiny.bmp"), true);
        ADD_FAILURE() << "no error";
    } catch (const ETexture& error) {
        // The message names the path handed in, not gone.bmp.
        EXPECT_EQ(error.Message(), "Could not open file: " + In("tiny.bmp"));
    }
    EXPECT_EQ(seen, In("tiny.bmp"));
    // Clearing the hook keeps it from renaming the file in the next lookup.
    library_.OnTextureNeeded = nullptr;

    // A relative name without folders is read from the current folder.
    const fs::path before = fs::current_path();
    // The lookup depends on the process's current folder. The result is saved and the folder
    // restored before the check, so later tests run in the old folder.
    fs::current_path(folder_);
    const bool found = !library_.CreateTextureMaterial("c", "tiny.bmp", true).Material.Texture.Image().Empty();
    fs::current_path(before);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kzmv
