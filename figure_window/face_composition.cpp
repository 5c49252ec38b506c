// The figure's face on the window's hidden image controls: a base picture copied whole with the
// centre strip of another laid over it, handed to the face material as its texture.
#include "figure/face_pictures.h"
#include "figure_window/form_kzmv507.h"

namespace kzmv {

namespace {

constexpr TRect RectOf(const TFaceRect& rect) { return {rect.Left, rect.Top, rect.Right, rect.Bottom}; }

}  // namespace

void TFormKZMV507::ComposeFace(std::int32_t base, std::int32_t strip) {
    if (!IsFacePicture(base) || !IsFacePicture(strip)) return;
    Image2->Picture().LoadFromFile(FacePictureFile(base));
    Image1->Canvas().CopyRect(RectOf(WholeFace), Image2->Canvas(), RectOf(WholeFace));
    Image2->Picture().LoadFromFile(FacePictureFile(strip));
    Image1->Canvas().CopyRect(RectOf(CentreStrip), Image2->Canvas(), RectOf(CentreStrip));
    // A model without the face material has nothing to show the composition on; it stays on
    // the composition surface for the next call.
    TLibMaterial* face = MaterialLibrary1->FindMaterialByName(FaceMaterialName);
    if (face == nullptr) return;
    const TRgbPixels pixels = Image1->Picture().Pixels(TRowOrder::BottomRowFirst);
    face->Material.Texture.SetImage(TTextureImage::FromRgb(pixels.Width, pixels.Height, pixels.Bytes));
    Actor1->SignalChange();
}

}  // namespace kzmv
