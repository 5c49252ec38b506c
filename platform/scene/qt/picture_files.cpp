/*
 * Decodes BMP pictures, from a file or from bytes in memory, into RGBA texture images through Qt's
 * QImage. LoadPictureFile checks the extension, reads the whole file and passes the bytes to
 * DecodeBitmapBytes. DecodeBitmapBytes decodes them and hands the QImage to FromQImage, which
 * repacks it as tight RGBA rows, bottom row first. Failures surface as EInvalidGraphic or
 * EFOpenError.
 */
#include "platform/scene/picture_files.h"

#include <QImage>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/exceptions.h"

namespace kzmv {

namespace {

TTextureImage FromQImage(const QImage& decoded) {
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888).mirrored();  // bottom row first
    TTextureImage image;
    image.Width = rgba.width();
    image.Height = rgba.height();
    // Four bytes per pixel with no row padding, computed in size_t so it cannot overflow int: 640
    // x 480 gives 1,228,800 bytes.
    image.Rgba.resize(std::size_t(image.Width) * image.Height * 4);
    for (int y = 0; y < image.Height; ++y)
        std::memcpy(image.Rgba.data() + std::size_t(y) * image.Width * 4, rgba.constScanLine(y),
                    std::size_t(image.Width) * 4);
    return image;
}

std::string LowerExtension(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    // Only ASCII A to Z are lowered, whatever the locale, so "PIC.BMP" gives ".bmp".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

}  // namespace

TTextureImage DecodeBitmapBytes(std::span<const std::byte> bytes) {
    QImage decoded;
    if (!decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP"))
        throw EInvalidGraphic("Bitmap image is not valid");
    return FromQImage(decoded);
}

TTextureImage LoadPictureFile(const std::string& fileName) {
    const std::string extension = LowerExtension(fileName);
    // A name without an extension reports "(.)" in the message.
    if (extension != ".bmp")
        throw EInvalidGraphic("Unknown picture file extension (" + (extension.empty() ? std::string(".") : extension) +
                              ")");
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        // errno is read straight after the failed open, before later calls can change it.
        const std::string reason = std::strerror(errno);
        std::error_code error;
        // The error_code overload does not throw, so a path that cannot be resolved yields an
        // empty name rather than hiding the open error.
        const std::string fullPath = std::filesystem::absolute(fileName, error).string();
        throw EFOpenError("Cannot open file \"" + fullPath + "\". " + reason);
    }
    // The extra parentheses keep this a variable definition rather than a function declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return DecodeBitmapBytes(std::as_bytes(std::span(bytes)));
}

}  // namespace kzmv
