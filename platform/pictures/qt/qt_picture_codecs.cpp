// The picture codecs of the Qt back-end: Qt's image readers and writers (QtGui only, no display
// is needed). ".bmp" is read; ".png" and ".jpg" are written as 8-bit RGB (alpha dropped: the
// pictures written are opaque), and ".png" also as RGBA when alpha is asked for; with no time
// stamp or other varying part.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>

#include "core/exceptions.h"
#include "platform/pictures/picture_codecs.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

namespace {

TTextureImage DecodeBitmap(std::span<const std::byte> bytes) {
    if (bytes.empty()) throw EInvalidGraphic("Bitmap image is not valid");
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Qt's own BMP reader and nothing else: with detection on, the first picture would load
    // every image-format plugin installed (and the libraries they need) to ask each whether it
    // reads BMP, a few milliseconds of every start.
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage decoded = reader.read();
    if (decoded.isNull()) throw EInvalidGraphic("Bitmap image is not valid");
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888).mirrored();  // bottom row first
    TTextureImage image;
    image.Width = rgba.width();
    image.Height = rgba.height();
    image.Rgba.resize(std::size_t(image.Width) * image.Height * 4);
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(image.Rgba.data() + std::size_t(y) * image.Width * 4, rgba.constScanLine(y),
                    std::size_t(image.Width) * 4);
    return image;
}

QImage RgbImage(const TTextureImage& image) {
    QImage rgb(image.Width, image.Height, QImage::Format_RGB888);
    for (int y = 0; y < image.Height; ++y) {
        const std::uint8_t* source = image.Rgba.data() + std::size_t(image.Height - 1 - y) * image.Width * 4;
        uchar* target = rgb.scanLine(y);
        for (int x = 0; x < image.Width; ++x) {
            target[3 * x] = source[4 * x];
            target[3 * x + 1] = source[4 * x + 1];
            target[3 * x + 2] = source[4 * x + 2];
        }
    }
    return rgb;
}

QImage RgbaImage(const TTextureImage& image) {
    QImage rgba(image.Width, image.Height, QImage::Format_RGBA8888);
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(rgba.scanLine(y), image.Rgba.data() + std::size_t(image.Height - 1 - y) * image.Width * 4,
                    std::size_t(image.Width) * 4);
    return rgba;
}

std::vector<std::byte> Encode(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) throw EInvalidGraphic(std::string("Cannot encode the picture as ") + format);
    const auto* first = reinterpret_cast<const std::byte*>(bytes.constData());
    return std::vector<std::byte>(first, first + bytes.size());
}

std::vector<std::byte> EncodePng(const TTextureImage& image) { return Encode(RgbImage(image), "PNG", -1); }
std::vector<std::byte> EncodePngWithAlpha(const TTextureImage& image) { return Encode(RgbaImage(image), "PNG", -1); }

// Quality 90: the figure's flat colours and edges without visible blocks.
std::vector<std::byte> EncodeJpeg(const TTextureImage& image) { return Encode(RgbImage(image), "JPEG", 90); }

}  // namespace

void RegisterPictureCodecs() {
    RegisterPictureDecoder(".bmp", DecodeBitmap);
    RegisterPictureEncoder(".png", EncodePng);
    RegisterPictureEncoder(".png", EncodePngWithAlpha, TPictureAlpha::paKept);
    RegisterPictureEncoder(".jpg", EncodeJpeg);
    RegisterPictureEncoder(".jpeg", EncodeJpeg);
}

}  // namespace kzmv
