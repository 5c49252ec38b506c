#include "figure/face_pictures.h"

#include <algorithm>
#include <vector>

#include "core/exceptions.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {
namespace {

// Copies `rect` of `picture` (bottom row first) onto the same place of `surface` (RGB, top row
// first, FaceSurfaceSize square); what lies outside the picture is left as it was.
void CopyRect(const TTextureImage& picture, const TFaceRect& rect, std::vector<std::uint8_t>& surface) {
    const int right = std::min({rect.Right, picture.Width, FaceSurfaceSize});
    const int bottom = std::min({rect.Bottom, picture.Height, FaceSurfaceSize});
    for (int y = rect.Top; y < bottom; ++y) {
        const std::uint8_t* row = picture.Rgba.data() + std::size_t(picture.Height - 1 - y) * picture.Width * 4;
        for (int x = rect.Left; x < right; ++x) {
            std::uint8_t* target = surface.data() + (std::size_t(y) * FaceSurfaceSize + x) * 3;
            std::copy_n(row + std::size_t(x) * 4, 3, target);
        }
    }
}

}  // namespace

bool IsFacePicture(std::int32_t index) { return index >= FirstFacePicture && index <= LastFacePicture; }

std::string FacePictureFile(std::int32_t index) { return "bami103_" + std::to_string(index) + ".bmp"; }

TTextureImage ComposeFacePicture(const std::string& folder, std::int32_t base, std::int32_t strip) {
    Assert(IsFacePicture(base) && IsFacePicture(strip));
    std::vector<std::uint8_t> surface(std::size_t(FaceSurfaceSize) * FaceSurfaceSize * 3, 255);
    CopyRect(LoadPictureFile(folder + FacePictureFile(base)), WholeFace, surface);
    CopyRect(LoadPictureFile(folder + FacePictureFile(strip)), CentreStrip, surface);
    // Textures take the bottom row first.
    std::vector<std::uint8_t> bottomFirst(surface.size());
    const std::size_t rowBytes = std::size_t(FaceSurfaceSize) * 3;
    for (int y = 0; y < FaceSurfaceSize; ++y)
        std::copy_n(surface.data() + rowBytes * y, rowBytes, bottomFirst.data() + rowBytes * (FaceSurfaceSize - 1 - y));
    return TTextureImage::FromRgb(FaceSurfaceSize, FaceSurfaceSize, bottomFirst);
}

}  // namespace kzmv
