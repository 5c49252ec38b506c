#pragma once
// The layout of a Windows bitmap file, read from its headers without decoding it: does the
// file hold the pixel data its header declares? Decoders (Qt's, the Windows API's) accept
// files cut short and fill the missing pixels with whatever memory held, and a header of a
// few bytes may claim millions of pixels; so every ".bmp" is checked here first, the same
// way whichever back-end decodes it.
#include <cstddef>
#include <span>

namespace kzmv {

// Raises EInvalidGraphic "Bitmap image is not valid" unless `bytes` start with the "BM" file
// header and a core (12-byte) or info (40 bytes or more) header whose width, height, planes,
// bits per pixel and compression make sense, and the pixel data the headers declare lies
// inside the file: uncompressed rows (each padded to four bytes) from the pixel offset on,
// or, for run-length encoded ones, the compressed size the header gives, enough for runs
// that draw every pixel.
void CheckBitmapLayout(std::span<const std::byte> bytes);

}  // namespace kzmv
