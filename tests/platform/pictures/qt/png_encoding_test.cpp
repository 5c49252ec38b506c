// Pictures written as PNG: the pixels come back as they were (rows turned to PNG's top-first
// order, alpha dropped), and the same picture gives the same bytes every time.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "core/exceptions.h"
#include "platform/pictures/picture_codecs.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {
namespace {

std::vector<std::byte> EncodePng(const TTextureImage& image) {
    RegisterPictureCodecs();
    return EncodePicture(".PNG", image);  // the extension's letter case does not matter
}

// Every pixel tells its x and y apart; alpha varies too, and must not reach the file.
TTextureImage Gradient(int width, int height) {
    TTextureImage image;
    image.Width = width;
    image.Height = height;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            image.Rgba.insert(image.Rgba.end(), {std::uint8_t(3 * x), std::uint8_t(5 * row), std::uint8_t(x ^ row),
                                                 std::uint8_t(7 * x + row)});
    return image;
}

QImage Decode(const std::vector<std::byte>& png) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), qsizetype(png.size()), "PNG"));
    return image;
}

TEST(PngEncoding, PixelsComeBackTopRowFirstAndOpaque) {
    const TTextureImage picture = Gradient(37, 23);
    const QImage decoded = Decode(EncodePng(picture));
    ASSERT_EQ(decoded.width(), 37);
    ASSERT_EQ(decoded.height(), 23);
    EXPECT_FALSE(decoded.hasAlphaChannel());
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            const int row = 22 - y;  // the picture's first row is its bottom one
            ASSERT_EQ(decoded.pixel(x, y), qRgb(3 * x, 5 * row, x ^ row)) << x << ", " << y;
        }
}

// Asked to keep alpha (a transparent background), the file carries it pixel for pixel.
TEST(PngEncoding, AlphaIsKeptWhenAskedFor) {
    RegisterPictureCodecs();
    EXPECT_FALSE(HasPictureEncoder(".jpg", TPictureAlpha::paKept));
    const TTextureImage picture = Gradient(19, 11);
    const std::vector<std::byte> png = EncodePicture(".png", picture, TPictureAlpha::paKept);
    const QImage decoded = Decode(png).convertToFormat(QImage::Format_RGBA8888);
    EXPECT_TRUE(Decode(png).hasAlphaChannel());
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 19; ++x) {
            const int row = 10 - y;
            ASSERT_EQ(decoded.pixelColor(x, y).rgba(), QColor(3 * x, 5 * row, x ^ row, 7 * x + row).rgba())
                << x << ", " << y;
        }
    EXPECT_EQ(EncodePicture(".png", picture, TPictureAlpha::paKept), png);
}

TEST(PngEncoding, TheSamePictureGivesTheSameBytes) {
    const std::vector<std::byte> first = EncodePng(Gradient(64, 48));
    EXPECT_EQ(EncodePng(Gradient(64, 48)), first);
    EXPECT_NE(EncodePng(Gradient(64, 47)), first);
}

TEST(PngEncoding, AnEmptyPictureOrAnUnknownFormatIsAnError) {
    struct Case {
        const char* name;
        const char* extension;
        TTextureImage picture;
        const char* message;
    };
    const Case cases[] = {
        {"empty picture", ".png", TTextureImage{}, "Cannot write an empty picture"},
        {"no encoder", ".tif", Gradient(2, 2), "Unknown picture file extension (.tif)"},
        {"no extension", "", Gradient(2, 2), "Unknown picture file extension (.)"},
    };
    RegisterPictureCodecs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            EncodePicture(c.extension, c.picture);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace kzmv
