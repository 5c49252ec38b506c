#pragma once
// Pictures read from bitmap files or bytes, as textures take them (RGBA, bottom row first).
#include <cstddef>
#include <span>
#include <string>

#include "platform/scene/materials.h"

namespace kzmv {

// The reader is chosen by the name's extension, ignoring case: only ".bmp" is known, anything
// else raises EInvalidGraphic "Unknown picture file extension (.<ext>)". A file that cannot
// be opened raises EFOpenError "Cannot open file \"<full path>\". <reason>"; one that is not
// a bitmap raises EInvalidGraphic "Bitmap image is not valid".
TTextureImage LoadPictureFile(const std::string& fileName);

// A Windows bitmap held in memory (an embedded resource); EInvalidGraphic "Bitmap image is
// not valid" when the bytes are not one.
TTextureImage DecodeBitmapBytes(std::span<const std::byte> bytes);

}  // namespace kzmv
