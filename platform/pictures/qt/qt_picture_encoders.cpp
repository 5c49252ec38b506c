#include "platform/pictures/qt/qt_picture_encoders.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include "core/exceptions.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

namespace {

std::vector<std::byte> EncodePng(const TTextureImage& image) {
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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    if (!writer.write(rgb)) throw EInvalidGraphic("Cannot encode the picture as PNG");
    const auto* first = reinterpret_cast<const std::byte*>(bytes.constData());
    return std::vector<std::byte>(first, first + bytes.size());
}

}  // namespace

void RegisterQtPictureEncoders() { RegisterPictureEncoder(".png", EncodePng); }

}  // namespace kzmv
