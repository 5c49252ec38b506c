/*
 * Keeps the picture decoders and encoders in registries keyed by lower-cased extension, encoders
 * also by whether alpha is kept. LoadPictureFile finds the decoder from the file name's extension
 * before reading the file. It reads the whole file, checks ".bmp" bytes with CheckBitmapLayout and
 * only then hands them to the decoder. EncodePicture looks up the encoder for the extension and
 * alpha, then refuses empty pictures.
 */
#include "platform/pictures/picture_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/exceptions.h"
#include "core/streams.h"
#include "platform/pictures/bitmap_layout.h"

namespace kzmv {

namespace {

// Only ASCII letters change; other bytes pass through as they are.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// A function-local static, so registrations made during start-up find the map already built,
// whatever the order of static initialization.
std::map<std::string, TPictureDecoder>& Decoders() {
    static std::map<std::string, TPictureDecoder> decoders;
    return decoders;
}

std::map<std::pair<std::string, TPictureAlpha>, TPictureEncoder>& Encoders() {
    static std::map<std::pair<std::string, TPictureAlpha>, TPictureEncoder> encoders;
    return encoders;
}

// The extension after the last '.' of the file part, without the dot ("" if none).
std::string Extension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t dot = fileName.find_last_of('.');
    // A dot before the last separator belongs to a folder: "dir.v2/picture" gives "", "a.b/c.BMP"
    // gives "BMP".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return fileName.substr(dot + 1);
}

TPictureDecoder DecoderFor(const std::string& extension) {
    // The dot is added and the case lowered, so "BMP" finds the ".bmp" registration.
    const auto found = Decoders().find("." + Lower(extension));
    if (found == Decoders().end()) throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    return found->second;
}

std::string ReadWholeFile(const std::string& fileName) {
    // Made absolute and normalized so error messages name the full path.
    const std::string fullPath = std::filesystem::absolute(fileName).lexically_normal().string();
    // Opening a folder succeeds on Linux and then reads nothing; say what is wrong instead.
    std::error_code ignored;
    // When the status cannot be read, the open below reports the problem.
    if (std::filesystem::is_directory(fullPath, ignored))
        throw EFOpenError("Cannot open file \"" + fullPath + "\". " + std::strerror(EISDIR));
    TFileStream stream(fullPath, TFileMode::fmOpenRead);
    return stream.ReadToEnd();
}

}  // namespace

// Pixel i takes rgb[3i..3i+2] into Rgba[4i..4i+2]: pixel 1 reads rgb[3..5], writes Rgba[4..6] and
// sets Rgba[7] to 255.
TTextureImage TTextureImage::FromRgb(int width, int height, std::span<const std::uint8_t> rgb) {
    Assert(width >= 0 && height >= 0);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Assert(rgb.size() == pixels * 3);
    TTextureImage image{width, height, std::vector<std::uint8_t>(pixels * 4)};
    for (std::size_t i = 0; i < pixels; ++i) {
        image.Rgba[4 * i] = rgb[3 * i];
        image.Rgba[4 * i + 1] = rgb[3 * i + 1];
        image.Rgba[4 * i + 2] = rgb[3 * i + 2];
        image.Rgba[4 * i + 3] = 255;
    }
    return image;
}

void RegisterPictureDecoder(const std::string& extension, TPictureDecoder decoder) {
    Decoders()[Lower(extension)] = decoder;
}

TTextureImage LoadPictureFile(const std::string& fileName) {
    // The extension is checked before the file is touched.
    const std::string extension = Extension(fileName);
    const TPictureDecoder decoder = DecoderFor(extension);
    const std::string bytes = ReadWholeFile(fileName);
    const auto picture = std::as_bytes(std::span(bytes));
    // Extension has no dot, hence "bmp"; the check comes before the decoder, so no decoder sees a
    // file that is cut short.
    if (Lower(extension) == "bmp") CheckBitmapLayout(picture);
    return decoder(picture);
}

TTextureImage DecodeBitmapBytes(std::span<const std::byte> bytes) {
    // Looked up before the check, so a missing decoder raises the unknown-extension error first.
    const TPictureDecoder decoder = DecoderFor("bmp");
    CheckBitmapLayout(bytes);
    return decoder(bytes);
}

void RegisterPictureEncoder(const std::string& extension, TPictureEncoder encoder, TPictureAlpha alpha) {
    // The pair key lets ".png" hold one encoder that drops alpha and one that keeps it.
    Encoders()[{Lower(extension), alpha}] = encoder;
}

bool HasPictureEncoder(const std::string& extension, TPictureAlpha alpha) {
    return Encoders().contains({Lower(extension), alpha});
}

std::vector<std::byte> EncodePicture(const std::string& extension, const TTextureImage& image, TPictureAlpha alpha) {
    const auto found = Encoders().find({Lower(extension), alpha});
    if (found == Encoders().end())
        throw EInvalidGraphic("Unknown picture file extension (" + (extension.empty() ? "." : extension) + ")");
    if (image.Empty()) throw EInvalidGraphic("Cannot write an empty picture");
    return found->second(image);
}

}  // namespace kzmv
