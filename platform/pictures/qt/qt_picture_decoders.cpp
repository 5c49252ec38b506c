#include "platform/pictures/qt/qt_picture_decoders.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

#include "core/exceptions.h"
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

}  // namespace

void RegisterQtPictureDecoders() { RegisterPictureDecoder(".bmp", DecodeBitmap); }

}  // namespace kzmv
