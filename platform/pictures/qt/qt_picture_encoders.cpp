/*
 * Registers Qt-based PNG and JPEG encoders that write in memory. Each turns the bottom-up RGBA
 * picture into a top-down RGB888 QImage, dropping alpha, and writes it through QImageWriter into a
 * QBuffer, which is then copied out as bytes.
 */
#include "platform/pictures/qt/qt_picture_encoders.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "core/exceptions.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

namespace {

QImage RgbImage(const TTextureImage& image) {
    QImage rgb(image.Width, image.Height, QImage::Format_RGB888);
    for (int y = 0; y < image.Height; ++y) {
        // Row y of the output takes row Height-1-y of the picture; y 0 takes the stored last row,
        // the top.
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

std::vector<std::byte> Encode(const TTextureImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality -1 leaves the format's default setting.
    writer.setQuality(quality);
    // A failed write raises EInvalidGraphic naming the format.
    if (!writer.write(RgbImage(image))) throw EInvalidGraphic(std::string("Cannot encode the picture as ") + format);
    const auto* first = reinterpret_cast<const std::byte*>(bytes.constData());
    return std::vector<std::byte>(first, first + bytes.size());
}

std::vector<std::byte> EncodePng(const TTextureImage& image) { return Encode(image, "PNG", -1); }

// Quality 90: the figure's flat colours and edges without visible blocks.
std::vector<std::byte> EncodeJpeg(const TTextureImage& image) { return Encode(image, "JPEG", 90); }

}  // namespace

void RegisterQtPictureEncoders() {
    RegisterPictureEncoder(".png", EncodePng);
    RegisterPictureEncoder(".jpg", EncodeJpeg);
    RegisterPictureEncoder(".jpeg", EncodeJpeg);
}

}  // namespace kzmv
