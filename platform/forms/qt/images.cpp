/*
 * Keeps each picture as a QImage in a TPictureData that the picture owns; loading, filling and
 * canvas copies end by calling Changed. TImage points onChange at its widget's update, so every
 * change schedules a repaint. TCanvas reads and writes the image of the picture it was given.
 * TImage builds its widget itself after the base constructor and deletes it before the picture
 * goes, because the widget paints from the picture by reference.
 */
#include "platform/forms/images.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <functional>

#include "core/exceptions.h"
#include "platform/forms/qt/qt_bridge.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

// onChange may be empty, in which case Changed does nothing.
struct TPictureData {
    QImage image;  // always Format_RGB32 when not null
    std::function<void()> onChange;
    void Changed() const {
        if (onChange) onChange();
    }
};

namespace {

// Source pixels are four bytes each, red, green, blue and alpha; alpha is dropped.
QImage ToQImage(const TTextureImage& picture) {
    QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int y = 0; y < picture.Height; ++y) {
        // The picture's rows run bottom first.
        const std::uint8_t* rgba = picture.Rgba.data() + std::size_t(picture.Height - 1 - y) * picture.Width * 4;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.Width; ++x) line[x] = qRgb(rgba[4 * x], rgba[4 * x + 1], rgba[4 * x + 2]);
    }
    return image;
}

// A widget that shows its picture at its top-left corner.
class TImageWidget : public QWidget {
public:
    // The widget holds a reference, so the picture must outlive it; TImage's destructor deletes
    // the widget first.
    TImageWidget(QWidget* parent, const TPicture& picture) : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The image is drawn at its own size with no scaling; whatever lies beyond the widget is
        // clipped.
        painter.drawImage(0, 0, picture_.Data().image);
    }

private:
    const TPicture& picture_;
};

}  // namespace

// ---- TPicture

TPicture::TPicture() : data_(std::make_unique<TPictureData>()) {}
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& fileName) {
    data_->image = ToQImage(LoadPictureFile(fileName));
    data_->Changed();
}

void TPicture::MakeWhiteBitmap(int width, int height) {
    // Negative sizes become zero, and a QImage with a zero side is null, so such a picture stays
    // Empty.
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    data_->image = std::move(image);
    data_->Changed();
}

bool TPicture::Empty() const { return data_->image.isNull(); }
int TPicture::Width() const { return data_->image.width(); }
int TPicture::Height() const { return data_->image.height(); }

TRgbPixels TPicture::Pixels(TRowOrder order) const {
    TRgbPixels pixels;
    if (Empty()) return pixels;
    // RGB888 gives three bytes per pixel, but QImage pads each scanline to a multiple of four
    // bytes, so rows are copied one at a time rather than as one block; a width of 5 has 15 bytes
    // of pixels in a 16-byte line.
    const QImage rgb = data_->image.convertToFormat(QImage::Format_RGB888);
    pixels.Width = rgb.width();
    pixels.Height = rgb.height();
    const std::size_t rowBytes = std::size_t(pixels.Width) * 3;
    pixels.Bytes.resize(rowBytes * std::size_t(pixels.Height));
    for (int row = 0; row < pixels.Height; ++row) {
        // Any order other than TopRowFirst reverses the rows: with a height of 3, output row 0
        // takes source row 2.
        const int sourceRow = order == TRowOrder::TopRowFirst ? row : pixels.Height - 1 - row;
        std::memcpy(pixels.Bytes.data() + rowBytes * std::size_t(row), rgb.constScanLine(sourceRow), rowBytes);
    }
    return pixels;
}

// ---- TCanvas

void TCanvas::CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect) {
    QImage& target = picture_.Data().image;
    // Nothing happens when either side has no image.
    if (target.isNull() || source.picture_.Empty()) return;
    // Taken as it is now, so copying within one canvas reads the pixels before the copy.
    const QImage from = source.picture_.Data().image.copy();
    QPainter painter(&target);
    // Source mode replaces the destination pixels outright instead of blending onto them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Rectangles of different sizes make drawImage scale the source part into the destination
    // part.
    painter.drawImage(QRect(destRect.Left, destRect.Top, destRect.Width(), destRect.Height()), from,
                      QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
    painter.end();
    // Only the destination picture is notified; the source did not change.
    picture_.Data().Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
    const QImage& image = picture_.Data().image;
    Assert(x >= 0 && y >= 0 && x < image.width() && y < image.height());
    const QRgb rgb = image.pixel(x, y);
    // Packs the pixel back into the 0x00BBGGRR layout that ToQColor reads.
    return TColor(qRed(rgb)) | TColor(qGreen(rgb)) << 8 | TColor(qBlue(rgb)) << 16;
}

// ---- TImage

TImage::TImage(TWinControl& parent)
    : TControl(&parent, std::make_unique<TWidgetLink>(nullptr)),
      picture_(std::make_unique<TPicture>()),
      canvas_(*picture_) {
    // The widget is made here because it needs the picture, which exists only after the base
    // constructor; until now the link held no widget.
    auto* widget = new TImageWidget(WidgetOf(parent), *picture_);
    Link().widget = widget;
    picture_->Data().onChange = [widget] { widget->update(); };
}

TImage::~TImage() {
    // The widget paints from the picture, so it goes first.
    picture_->Data().onChange = nullptr;
    // If Qt already deleted the widget with its parent, the QPointer gives null and this delete
    // does nothing; the link's own destructor then finds null too.
    delete Link().widget.data();
}

TCanvas& TImage::Canvas() {
    // The canvas creates a white bitmap of the control's current size on first use; a control of
    // zero size leaves the picture empty, so canvas copies do nothing.
    if (picture_->Empty()) picture_->MakeWhiteBitmap(Width(), Height());
    return canvas_;
}

}  // namespace kzmv
