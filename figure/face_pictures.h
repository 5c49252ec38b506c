#pragma once
// The figure's face pictures and how its face texture is made from two of them: a base picture
// copied whole, with the centre strip of a second one laid over it. The window composes on its
// hidden image controls (face_composition.cpp); ComposeFacePicture gives the same pixels
// without any window.
#include <cstdint>
#include <string>

#include "platform/scene/materials.h"

namespace kzmv {

inline constexpr std::int32_t FirstFacePicture = 1;
inline constexpr std::int32_t LastFacePicture = 5;
// The library material whose texture shows the face.
inline constexpr const char* FaceMaterialName = "bami103.bmp";

// A pixel rectangle, x and y from the top-left corner; right and bottom excluded.
struct TFaceRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
// The composition surface is a white square of this side; the copies below cover all of it but
// the last column and row, which stay white.
inline constexpr int FaceSurfaceSize = 128;
inline constexpr TFaceRect WholeFace{0, 0, 127, 127};
inline constexpr TFaceRect CentreStrip{41, 0, 86, 127};

bool IsFacePicture(std::int32_t index);
// "bami103_" + index + ".bmp".
std::string FacePictureFile(std::int32_t index);

// The face texture for base and strip, with the face pictures read from `folder` (a path that
// ends with a separator, or empty for the current folder). Both must be face picture numbers.
// The errors of LoadPictureFile for a picture that cannot be read.
TTextureImage ComposeFacePicture(const std::string& folder, std::int32_t base, std::int32_t strip);

}  // namespace kzmv
