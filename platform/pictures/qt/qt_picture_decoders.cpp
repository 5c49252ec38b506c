#include "platform/pictures/qt/qt_picture_decoders.h"

#include <QImage>

#include <cstring>

#include "core/exceptions.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

namespace {

TTextureImage DecodeBitmap(std::span<const std::byte> bytes) {
    QImage decoded;
    if (bytes.empty() ||
        !decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        throw EInvalidGraphic("Bitmap image is not valid");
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
