#pragma once
// Pictures read from files or bytes, as textures and image controls take them, and written as
// file bytes. The extension of a file's name picks its decoder or encoder; both come from the
// window-system back-end (qt/ beside this header), which registers them at start-up. So this layer, and everything that
// reads pictures through it, stays free of any window system.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kzmv {

// A picture as OpenGL takes it: RGBA, four bytes a pixel, the bottom row first.
struct TTextureImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Rgba;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    // From tightly packed RGB bytes (bottom row first); alpha becomes 255.
    // `rgb` must hold width x height x 3 bytes.
    static TTextureImage FromRgb(int width, int height, std::span<const std::uint8_t> rgb);
};

// Turns the whole bytes of a picture file into the picture; raises EInvalidGraphic
// "Bitmap image is not valid" for bytes that are not a picture it can read.
using TPictureDecoder = TTextureImage (*)(std::span<const std::byte> bytes);

// The decoder of files whose extension is `extension` (".bmp"; letter case is ignored). A later
// registration for the same extension replaces the earlier one.
void RegisterPictureDecoder(const std::string& extension, TPictureDecoder decoder);

// Reads a picture file. An extension without a decoder raises EInvalidGraphic "Unknown picture
// file extension (.<ext>)"; a file that cannot be opened raises EFOpenError "Cannot open file
// \"<full path>\". <reason>"; the decoder's error for one it cannot read. A ".bmp" file whose
// headers declare more pixel data than it holds, or make no sense, raises EInvalidGraphic
// "Bitmap image is not valid" before any decoder sees it (bitmap_layout.h).
TTextureImage LoadPictureFile(const std::string& fileName);

// A Windows bitmap held in memory (an embedded resource), checked as a ".bmp" file is, then
// through the ".bmp" decoder.
TTextureImage DecodeBitmapBytes(std::span<const std::byte> bytes);

// Turns a picture (not empty) into the whole bytes of a picture file. The same picture always
// gives the same bytes.
using TPictureEncoder = std::vector<std::byte> (*)(const TTextureImage& image);

// Whether a picture file keeps the picture's alpha. Pictures are written opaque unless asked:
// alpha that a drawing leaves behind is no transparency anyone meant.
enum class TPictureAlpha { paDropped, paKept };

// The encoder of files whose extension is `extension` (".png"; letter case is ignored), which
// drops alpha or keeps it. A later registration for the same extension and alpha replaces the
// earlier one.
void RegisterPictureEncoder(const std::string& extension, TPictureEncoder encoder,
                            TPictureAlpha alpha = TPictureAlpha::paDropped);

// Whether pictures can be written to files with `extension` (".png"; letter case is ignored).
bool HasPictureEncoder(const std::string& extension, TPictureAlpha alpha = TPictureAlpha::paDropped);

// The bytes of a picture file with `extension` holding `image`. An extension without an encoder
// raises EInvalidGraphic "Unknown picture file extension (.<ext>)", an empty picture
// EInvalidGraphic "Cannot write an empty picture".
std::vector<std::byte> EncodePicture(const std::string& extension, const TTextureImage& image,
                                     TPictureAlpha alpha = TPictureAlpha::paDropped);

}  // namespace kzmv
