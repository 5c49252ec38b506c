// Reading ".bmp" pictures through the picture files layer: the layout is checked before any
// decoder sees the bytes, so a damaged file fails the same way whichever back-end decodes,
// and every bitmap the figure ships still reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/exceptions.h"
#include "platform/pictures/picture_codecs.h"
#include "platform/pictures/picture_files.h"
#include "tests/platform/pictures/bitmap_file_builder.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

int standInCalls = 0;

// The decoders the programs of this build register at start-up.
void RegisterBackEndDecoders() { RegisterPictureCodecs(); }

// Stands in for a back-end's decoder: counts its calls and answers with one white pixel.
TTextureImage StandInDecoder(std::span<const std::byte>) {
    ++standInCalls;
    return TTextureImage{1, 1, {255, 255, 255, 255}};
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kzmv_picture_files_" + std::to_string(std::random_device()()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        RegisterBackEndDecoders();
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder_;
};

TEST_F(PictureFiles, ADamagedBitmapFailsBeforeAnyDecoderSeesIt) {
    RegisterPictureDecoder(".bmp", StandInDecoder);
    standInCalls = 0;
    const std::string good = picture_test::BitmapFile({}, 16);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() - 4)},
        {"a header claiming more rows", picture_test::BitmapFile({.Height = 200}, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write("damaged.BMP", c.bytes);
        for (const bool fromFile : {true, false}) {
            try {
                fromFile ? LoadPictureFile(file.string()) : DecodeBitmapBytes(picture_test::Bytes(c.bytes));
                ADD_FAILURE() << "accepted " << (fromFile ? "from the file" : "from memory");
            } catch (const EInvalidGraphic& e) {
                EXPECT_EQ(e.Message(), "Bitmap image is not valid");
            }
        }
    }
    EXPECT_EQ(standInCalls, 0);
    LoadPictureFile(Write("good.bmp", good).string());
    DecodeBitmapBytes(picture_test::Bytes(good));
    EXPECT_EQ(standInCalls, 2);
}

TEST_F(PictureFiles, TheFiguresBitmapsReadAndTheirCutCopiesFail) {
    RegisterBackEndDecoders();
    const fs::path root = KZMV_SOURCE_DIR;
    std::vector<fs::path> bitmaps{root / "resources" / "banner.bmp"};
    for (const auto& entry : fs::directory_iterator(root / "data"))
        if (entry.path().extension() == ".bmp") bitmaps.push_back(entry.path());
    ASSERT_GE(bitmaps.size(), 12u);
    for (const fs::path& bitmap : bitmaps) {
        SCOPED_TRACE(bitmap.filename().string());
        const TTextureImage image = LoadPictureFile(bitmap.string());
        EXPECT_FALSE(image.Empty());
        // A face or texture cut short after 1,000 bytes, as a broken copy leaves it.
        const std::string bytes = ReadFile(bitmap);
        ASSERT_GT(bytes.size(), 1000u);
        const fs::path cut = Write("cut_" + bitmap.filename().string(), bytes.substr(0, 1000));
        EXPECT_THROW(LoadPictureFile(cut.string()), EInvalidGraphic);
    }
}

}  // namespace
}  // namespace kzmv
