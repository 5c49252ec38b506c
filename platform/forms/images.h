#pragma once
// Pictures, the canvas over a picture and the image control that shows one.
#include <memory>
#include <string>

#include "platform/forms/controls.h"

namespace kzmv {

struct TPictureData;

// A bitmap picture, possibly empty.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The reader is chosen by the name's extension, ignoring case; only ".bmp" is known, anything
    // else raises EInvalidGraphic "Unknown picture file extension (.<ext>)". A file that cannot
    // be opened raises EFOpenError naming its full path and the system's reason; one that is not
    // a bitmap raises EInvalidGraphic "Bitmap image is not valid". On any error the picture
    // keeps what it held.
    void LoadFromFile(const std::string& fileName);
    // Makes the picture a width x height bitmap filled with white.
    void MakeWhiteBitmap(int width, int height);

    bool Empty() const;
    int Width() const;
    int Height() const;
    // A copy of the pixels (empty for an empty picture).
    TRgbPixels Pixels(TRowOrder order) const;

    TPictureData& Data() const { return *data_; }

private:
    std::unique_ptr<TPictureData> data_;
};

// Drawing on a picture.
class TCanvas {
public:
    explicit TCanvas(TPicture& picture) : picture_(picture) {}

    // Copies `sourceRect` of `source` onto `destRect` of this canvas, stretching if the sizes
    // differ (equal sizes copy pixel for pixel). Parts outside either picture are left out.
    void CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect);
    // The colour at x, y, which must lie inside the picture.
    TColor Pixel(int x, int y) const;

private:
    TPicture& picture_;
};

class TImage : public TControl {
public:
    explicit TImage(TWinControl& parent);
    ~TImage() override;

    TPicture& Picture() { return *picture_; }
    const TPicture& Picture() const { return *picture_; }
    // The canvas of the picture; an empty picture first becomes a white bitmap of the control's
    // size.
    TCanvas& Canvas();

private:
    std::unique_ptr<TPicture> picture_;
    TCanvas canvas_;
};

}  // namespace kzmv
