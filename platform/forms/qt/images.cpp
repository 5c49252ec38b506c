#include "platform/forms/images.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "core/exceptions.h"
#include "core/streams.h"
#include "platform/forms/qt/qt_bridge.h"

namespace kzmv {

struct TPictureData {
    QImage image;  // always Format_RGB32 when not null
    std::function<void()> onChange;
    void Changed() const {
        if (onChange) onChange();
    }
};

namespace {

// The extension after the last '.' of the file part, without the dot ("" if none).
std::string Extension(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return fileName.substr(dot + 1);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string ReadWholeFile(const std::string& fileName) {
    const std::string fullPath = std::filesystem::absolute(fileName).lexically_normal().string();
    // Opening a folder succeeds on Linux and then reads nothing; say what is wrong instead.
    std::error_code ignored;
    if (std::filesystem::is_directory(fullPath, ignored)) {
        throw EFOpenError("Cannot open file \"" + fullPath + "\". " + std::strerror(EISDIR));
    }
    TFileStream stream(fullPath, TFileMode::fmOpenRead);
    return stream.ReadToEnd();
}

QImage DecodeBitmap(const std::string& bytes) {
    QImage image;
    if (bytes.empty() || !image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "BMP")) {
        throw EInvalidGraphic("Bitmap image is not valid");
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// A widget that shows its picture at its top-left corner.
class TImageWidget : public QWidget {
public:
    TImageWidget(QWidget* parent, const TPicture& picture) : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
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
    const std::string extension = Extension(fileName);
    if (!EqualIgnoringCase(extension, "bmp")) {
        throw EInvalidGraphic("Unknown picture file extension (." + extension + ")");
    }
    data_->image = DecodeBitmap(ReadWholeFile(fileName));
    data_->Changed();
}

void TPicture::MakeWhiteBitmap(int width, int height) {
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
    const QImage rgb = data_->image.convertToFormat(QImage::Format_RGB888);
    pixels.Width = rgb.width();
    pixels.Height = rgb.height();
    const std::size_t rowBytes = std::size_t(pixels.Width) * 3;
    pixels.Bytes.resize(rowBytes * std::size_t(pixels.Height));
    for (int row = 0; row < pixels.Height; ++row) {
        const int sourceRow = order == TRowOrder::TopRowFirst ? row : pixels.Height - 1 - row;
        std::memcpy(pixels.Bytes.data() + rowBytes * std::size_t(row), rgb.constScanLine(sourceRow), rowBytes);
    }
    return pixels;
}

// ---- TCanvas

void TCanvas::CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect) {
    QImage& target = picture_.Data().image;
    if (target.isNull() || source.picture_.Empty()) return;
    // Taken as it is now, so copying within one canvas reads the pixels before the copy.
    const QImage from = source.picture_.Data().image.copy();
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(destRect.Left, destRect.Top, destRect.Width(), destRect.Height()), from,
                      QRect(sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height()));
    painter.end();
    picture_.Data().Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
    const QImage& image = picture_.Data().image;
    Assert(x >= 0 && y >= 0 && x < image.width() && y < image.height());
    const QRgb rgb = image.pixel(x, y);
    return TColor(qRed(rgb)) | TColor(qGreen(rgb)) << 8 | TColor(qBlue(rgb)) << 16;
}

// ---- TImage

TImage::TImage(TWinControl& parent)
    : TControl(&parent, std::make_unique<TWidgetLink>(nullptr)),
      picture_(std::make_unique<TPicture>()),
      canvas_(*picture_) {
    auto* widget = new TImageWidget(WidgetOf(parent), *picture_);
    Link().widget = widget;
    picture_->Data().onChange = [widget] { widget->update(); };
}

TImage::~TImage() {
    // The widget paints from the picture, so it goes first.
    picture_->Data().onChange = nullptr;
    delete Link().widget.data();
}

TCanvas& TImage::Canvas() {
    if (picture_->Empty()) picture_->MakeWhiteBitmap(Width(), Height());
    return canvas_;
}

}  // namespace kzmv
