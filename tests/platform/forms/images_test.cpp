// Picture loading with its errors, the white canvas made on first use, one-to-one copies.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "platform/forms/images.h"
#include "tests/platform/forms/forms_test_support.h"

namespace kzmv {
namespace {

namespace fs = std::filesystem;

// The colour of pixel x, y of test picture `n`: every pixel of every picture differs.
TColor PictureColor(int n, int x, int y) { return TColor(n * 40) | TColor(x) << 8 | TColor(y) << 16; }

// Writes picture `n` as a 24-bit BMP (rows bottom first, each padded to four bytes).
void WriteBmp(const fs::path& path, int n, int width, int height) {
    // Each row takes three bytes per pixel, rounded up to a multiple of four: a width of 3 gives 9
    // bytes rounded to 12, and a width of 130 gives 390 rounded to 392.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const int dataSize = rowBytes * height;
    std::string bytes;
    // Appends value as `size` bytes, lowest byte first, because the BMP header fields are
    // little-endian.
    auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    bytes += "BM";
    // File size: a 14-byte file header and a 40-byte info header put the pixel data at offset 54.
    put(54 + dataSize, 4);
    put(0, 4);
    put(54, 4);
    // The info header holds its own size, the width, a positive height (so rows are stored bottom
    // first), one plane, 24 bits per pixel, no compression, the pixel data size, the two
    // resolution fields and two zero colour counts.
    put(40, 4);
    put(width, 4);
    put(height, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(dataSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // Picture row height - 1 is written first, so row 0 of PictureColor is the top row once the
    // file is read.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const TColor c = PictureColor(n, x, y);
            bytes.push_back(char((c >> 16) & 0xFF));  // blue, green, red
            bytes.push_back(char((c >> 8) & 0xFF));
            bytes.push_back(char(c & 0xFF));
        }
        bytes.append(std::size_t(rowBytes - width * 3), '\0');
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

class Images : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps runs apart. folder.bmp is made as a directory so that opening it
        // fails.
        folder_ = fs::temp_directory_path() / ("kzmv_forms_images_" + std::to_string(std::random_device()()));
        fs::create_directories(folder_ / "folder.bmp");
        previous_ = fs::current_path();
        // The working folder moves into the test folder so the tests can use bare names. TearDown
        // moves back before removing the folder.
        fs::current_path(folder_);
        // The two faces are 130 by 128 and 128 by 130, larger than the 128 by 128 composition.
        // SMALL.BMP has a capital extension, x.bmp is text and empty.bmp has no bytes.
        WriteBmp("face_1.bmp", 1, 130, 128);
        WriteBmp("face_2.bmp", 2, 128, 130);
        WriteBmp("SMALL.BMP", 3, 3, 2);
        std::ofstream("x.bmp") << "this is text, not a bitmap\n";
        std::ofstream("x.png") << "not read at all\n";
        std::ofstream("empty.bmp");
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    fs::path folder_;
    fs::path previous_;
    // Members are built in declaration order, so form_ exists before the two images that are given
    // it.
    TForm form_{"TFormKZMV507"};
    TImage composed_{form_};
    TImage loaded_{form_};
};

// SMALL.BMP is loaded first so each failure can be shown to leave that picture as it was. Open
// errors give the full path with '..' resolved, followed by the C library's reason. The extension
// is judged before the file is opened, so a missing .jpg reports the extension, and a name without
// one reports '(.)'.
TEST_F(Images, LoadErrorsHaveExactMessagesAndKeepThePicture) {
    loaded_.Picture().LoadFromFile("SMALL.BMP");
    // Full paths as the system writes them, with the C library's reasons.
    const auto full = [](const char* name) { return (fs::current_path() / name).string(); };
    struct Case {
        const char* name;
        const char* file;
        bool openError;  // EFOpenError; otherwise EInvalidGraphic
        std::string message;
    };
    const Case cases[] = {
        {"missing file", "absent.bmp", true,
         "Cannot open file \"" + full("absent.bmp") + "\". " + std::strerror(ENOENT)},
        {"missing, path with ..", "sub/../absent.bmp", true,
         "Cannot open file \"" + full("absent.bmp") + "\". " + std::strerror(ENOENT)},
        {"a folder", "folder.bmp", true, "Cannot open file \"" + full("folder.bmp") + "\". " + std::strerror(EISDIR)},
        {"text named .bmp", "x.bmp", false, "Bitmap image is not valid"},
        {"empty file", "empty.bmp", false, "Bitmap image is not valid"},
        {"other extension", "x.png", false, "Unknown picture file extension (.png)"},
        {"missing, other extension", "absent.jpg", false, "Unknown picture file extension (.jpg)"},
        {"no extension", "face_1", false, "Unknown picture file extension (.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loaded_.Picture().LoadFromFile(c.file);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& error) {
            EXPECT_TRUE(c.openError);
            EXPECT_EQ(error.Message(), c.message);
        } catch (const EInvalidGraphic& error) {
            EXPECT_FALSE(c.openError);
            EXPECT_EQ(error.Message(), c.message);
        }
        // ASSERT stops the loop as soon as the earlier picture is lost.
        ASSERT_EQ(loaded_.Picture().Width(), 3);
        EXPECT_EQ(loaded_.Canvas().Pixel(2, 1), PictureColor(3, 2, 1));
    }
}

TEST_F(Images, BitmapPixelsInBothRowOrders) {
    loaded_.Picture().LoadFromFile("SMALL.BMP");  // 3 x 2, extension in capitals
    const TRgbPixels top = loaded_.Picture().Pixels(TRowOrder::TopRowFirst);
    const TRgbPixels bottom = loaded_.Picture().Pixels(TRowOrder::BottomRowFirst);
    ASSERT_EQ(top.Width, 3);
    ASSERT_EQ(top.Height, 2);
    ASSERT_EQ(top.Bytes.size(), 18u);
    ASSERT_EQ(bottom.Bytes.size(), 18u);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const TColor c = PictureColor(3, x, y);
            // Both layouts pack three bytes per pixel with no padding, red first. With x 2 and y
            // 1, t is 15 in top-row order and b is 6 in bottom-row order.
            const std::size_t t = std::size_t((y * 3 + x) * 3), b = std::size_t(((1 - y) * 3 + x) * 3);
            EXPECT_EQ(top.Bytes[t], c & 0xFF);
            EXPECT_EQ(top.Bytes[t + 1], (c >> 8) & 0xFF);
            EXPECT_EQ(top.Bytes[t + 2], (c >> 16) & 0xFF);
            EXPECT_EQ(bottom.Bytes[b], top.Bytes[t]);
            EXPECT_EQ(bottom.Bytes[b + 2], top.Bytes[t + 2]);
        }
    }
}

// The picture stays empty until Canvas() is asked for. That call makes a white bitmap the size of
// the control, here 128 by 128.
TEST_F(Images, CanvasOfAnEmptyPictureIsAWhiteBitmapOfTheControlSize) {
    composed_.SetBounds(0, 0, 128, 128);
    EXPECT_TRUE(composed_.Picture().Empty());
    TCanvas& canvas = composed_.Canvas();
    ASSERT_EQ(composed_.Picture().Width(), 128);
    ASSERT_EQ(composed_.Picture().Height(), 128);
    EXPECT_EQ(canvas.Pixel(0, 0), clWhite);
    EXPECT_EQ(canvas.Pixel(127, 127), clWhite);
}

// The face composition's two copies: picture 1 whole (0,0)-(127,127), then columns 41..85 of
// picture 2. Column and row 127 stay white.
TEST_F(Images, CopyRectCopiesExactlyTheRectangle) {
    composed_.SetBounds(0, 0, 128, 128);
    TCanvas& target = composed_.Canvas();
    loaded_.Picture().LoadFromFile("face_1.bmp");
    // Right and bottom edges are excluded: {0, 0, 127, 127} covers columns and rows 0 to 126, and
    // the second copy's {41, 0, 86, 127} covers columns 41 to 85, drawn over the first.
    target.CopyRect({0, 0, 127, 127}, loaded_.Canvas(), {0, 0, 127, 127});
    loaded_.Picture().LoadFromFile("face_2.bmp");
    target.CopyRect({41, 0, 86, 127}, loaded_.Canvas(), {41, 0, 86, 127});
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            TColor expected = clWhite;
            if (x < 127 && y < 127) expected = (x >= 41 && x <= 85) ? PictureColor(2, x, y) : PictureColor(1, x, y);
            ASSERT_EQ(target.Pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

TEST_F(Images, CopyRectToAnotherPlace) {
    composed_.SetBounds(0, 0, 20, 20);
    TCanvas& target = composed_.Canvas();
    loaded_.Picture().LoadFromFile("face_1.bmp");
    // A 5 by 3 block from (100, 50) lands at (10, 12), so target pixel x, y holds source pixel x +
    // 90, y + 38.
    target.CopyRect({10, 12, 15, 15}, loaded_.Canvas(), {100, 50, 105, 53});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 10 && x < 15 && y >= 12 && y < 15;
            const TColor expected = inside ? PictureColor(1, x + 90, y + 38) : clWhite;
            ASSERT_EQ(target.Pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace kzmv
