// The figure's face: a base picture copied whole with the centre strip of another laid over
// it, handed to the face material as its texture.
#include <string>

#include "figure_window/form_kzmv507.h"

namespace kzmv {

namespace {

constexpr std::int32_t FirstFacePicture = 1;
constexpr std::int32_t LastFacePicture = 5;
constexpr TRect WholeFace{0, 0, 127, 127};
constexpr TRect CentreStrip{41, 0, 86, 127};
const char* const FaceMaterialName = "bami103.bmp";

std::string FacePictureFile(std::int32_t index) { return "bami103_" + std::to_string(index) + ".bmp"; }

bool IsFacePicture(std::int32_t index) { return index >= FirstFacePicture && index <= LastFacePicture; }

}  // namespace

void TFormKZMV507::ComposeFace(std::int32_t base, std::int32_t strip) {
    if (!IsFacePicture(base) || !IsFacePicture(strip)) return;
    Image2->Picture().LoadFromFile(FacePictureFile(base));
    Image1->Canvas().CopyRect(WholeFace, Image2->Canvas(), WholeFace);
    Image2->Picture().LoadFromFile(FacePictureFile(strip));
    Image1->Canvas().CopyRect(CentreStrip, Image2->Canvas(), CentreStrip);
    // A model without the face material has nothing to show the composition on; it stays on
    // the composition surface for the next call.
    TLibMaterial* face = MaterialLibrary1->FindMaterialByName(FaceMaterialName);
    if (face == nullptr) return;
    const TRgbPixels pixels = Image1->Picture().Pixels(TRowOrder::BottomRowFirst);
    face->Material.Texture.SetImage(TTextureImage::FromRgb(pixels.Width, pixels.Height, pixels.Bytes));
    Actor1->SignalChange();
}

}  // namespace kzmv
