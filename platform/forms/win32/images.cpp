#include "platform/forms/images.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/exceptions.h"
#include "platform/forms/win32/win32_bridge.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

// A picture is a 32-bit top-down DIB section: GDI draws it and stretches into it, and its
// pixels are at hand (0x00RRGGBB each, the top row first).
struct TPictureData {
    TPictureData() = default;
    ~TPictureData() { Reset(); }
    TPictureData(const TPictureData&) = delete;
    TPictureData& operator=(const TPictureData&) = delete;

    HBITMAP bitmap = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::function<void()> onChange;

    void Changed() const {
        if (onChange) onChange();
    }
    void Reset() {
        if (bitmap != nullptr) DeleteObject(bitmap);
        bitmap = nullptr;
        pixels = nullptr;
        width = height = 0;
    }
    static BITMAPINFO InfoOf(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        return info;
    }
    // Replaces the pixels by a new bitmap of that size (not cleared).
    void Allocate(int newWidth, int newHeight) {
        Reset();
        if (newWidth <= 0 || newHeight <= 0) return;
        const BITMAPINFO info = InfoOf(newWidth, newHeight);
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap == nullptr) throw Exception("Out of system resources");
        pixels = static_cast<std::uint32_t*>(bits);
        width = newWidth;
        height = newHeight;
    }
    std::uint32_t* Row(int y) const { return pixels + std::size_t(y) * std::size_t(width); }
};

namespace {

// The window of an image control paints its picture at the top-left corner over the
// background of the container it sits in.
std::optional<LRESULT> PaintImage(HWND window, const TPictureData& picture) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (picture.bitmap != nullptr) {
        HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ previous = SelectObject(source, picture.bitmap);
        BitBlt(dc, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
        SelectObject(source, previous);
        DeleteDC(source);
    }
    EndPaint(window, &paint);
    return 0;
}

// The part of `rect` that lies inside a width x height picture.
TRect Inside(const TRect& rect, int width, int height) {
    return {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width), std::min(rect.Bottom, height)};
}

}  // namespace

// ---- TPicture

TPicture::TPicture() : data_(std::make_unique<TPictureData>()) {}
TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& fileName) {
    const TTextureImage image = LoadPictureFile(fileName);  // on any error the picture keeps what it held
    data_->Allocate(image.Width, image.Height);
    for (int y = 0; y < image.Height; ++y) {
        // The file's picture runs bottom row first.
        const std::uint8_t* rgba = image.Rgba.data() + std::size_t(image.Height - 1 - y) * std::size_t(image.Width) * 4;
        std::uint32_t* row = data_->Row(y);
        for (int x = 0; x < image.Width; ++x, rgba += 4) row[x] = std::uint32_t(rgba[0]) << 16 | rgba[1] << 8 | rgba[2];
    }
    data_->Changed();
}

void TPicture::MakeWhiteBitmap(int width, int height) {
    data_->Allocate(width, height);
    if (data_->pixels != nullptr) std::fill_n(data_->pixels, std::size_t(width) * std::size_t(height), 0xFFFFFFu);
    data_->Changed();
}

bool TPicture::Empty() const { return data_->bitmap == nullptr; }
int TPicture::Width() const { return data_->width; }
int TPicture::Height() const { return data_->height; }

TRgbPixels TPicture::Pixels(TRowOrder order) const {
    TRgbPixels pixels;
    if (Empty()) return pixels;
    pixels.Width = data_->width;
    pixels.Height = data_->height;
    pixels.Bytes.resize(std::size_t(pixels.Width) * std::size_t(pixels.Height) * 3);
    std::uint8_t* out = pixels.Bytes.data();
    for (int row = 0; row < pixels.Height; ++row) {
        const std::uint32_t* in = data_->Row(order == TRowOrder::TopRowFirst ? row : pixels.Height - 1 - row);
        for (int x = 0; x < pixels.Width; ++x) {
            *out++ = std::uint8_t(in[x] >> 16);
            *out++ = std::uint8_t(in[x] >> 8);
            *out++ = std::uint8_t(in[x]);
        }
    }
    return pixels;
}

// ---- TCanvas

void TCanvas::CopyRect(const TRect& destRect, const TCanvas& source, const TRect& sourceRect) {
    TPictureData& target = picture_.Data();
    const TPictureData& from = source.picture_.Data();
    if (target.bitmap == nullptr || from.bitmap == nullptr) return;
    if (destRect.Width() <= 0 || destRect.Height() <= 0 || sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return;
    // The source outside its picture is left out, with the part of the destination it would
    // have covered; the destination outside its picture is cut off by GDI.
    const TRect inside = Inside(sourceRect, from.width, from.height);
    if (inside.Width() <= 0 || inside.Height() <= 0) return;
    const double scaleX = double(destRect.Width()) / sourceRect.Width();
    const double scaleY = double(destRect.Height()) / sourceRect.Height();
    const TRect dest{destRect.Left + int(std::lround((inside.Left - sourceRect.Left) * scaleX)),
                     destRect.Top + int(std::lround((inside.Top - sourceRect.Top) * scaleY)),
                     destRect.Left + int(std::lround((inside.Right - sourceRect.Left) * scaleX)),
                     destRect.Top + int(std::lround((inside.Bottom - sourceRect.Top) * scaleY))};

    // Taken as it is now, so copying within one canvas reads the pixels before the copy.
    TPictureData snapshot;
    snapshot.Allocate(from.width, from.height);
    std::copy_n(from.pixels, std::size_t(from.width) * std::size_t(from.height), snapshot.pixels);
    HDC targetDc = CreateCompatibleDC(nullptr);
    HDC sourceDc = CreateCompatibleDC(nullptr);
    const HGDIOBJ previousTarget = SelectObject(targetDc, target.bitmap);
    const HGDIOBJ previousSource = SelectObject(sourceDc, snapshot.bitmap);
    // Pixel for pixel at equal sizes; stretched by dropping or repeating pixels otherwise.
    SetStretchBltMode(targetDc, COLORONCOLOR);
    StretchBlt(targetDc, dest.Left, dest.Top, dest.Width(), dest.Height(), sourceDc, inside.Left, inside.Top,
               inside.Width(), inside.Height(), SRCCOPY);
    GdiFlush();
    SelectObject(sourceDc, previousSource);
    SelectObject(targetDc, previousTarget);
    DeleteDC(sourceDc);
    DeleteDC(targetDc);
    target.Changed();
}

TColor TCanvas::Pixel(int x, int y) const {
    const TPictureData& picture = picture_.Data();
    Assert(x >= 0 && y >= 0 && x < picture.width && y < picture.height);
    const std::uint32_t rgb = picture.Row(y)[x];
    return TColor((rgb >> 16) & 0xFF) | TColor((rgb >> 8) & 0xFF) << 8 | TColor(rgb & 0xFF) << 16;
}

// ---- TImage

namespace {

std::unique_ptr<TWidgetLink> MakeImageWindow(TWinControl& parent) {
    auto link = std::make_unique<TWidgetLink>();
    CreateLinkedWindow(*link, LayerWindowClass, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WindowOf(parent));
    return link;
}

}  // namespace

TImage::TImage(TWinControl& parent)
    : TControl(&parent, MakeImageWindow(parent)), picture_(std::make_unique<TPicture>()), canvas_(*picture_) {
    TWidgetLink& link = Link();
    TWidgetLink& parentLink = parent.Link();
    link.onMessage = [this, &link, &parentLink](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_PAINT) return PaintImage(link.window, picture_->Data());
        if (message == WM_ERASEBKGND) {
            RECT area;
            GetClientRect(link.window, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area,
                     parentLink.background != nullptr ? parentLink.background : GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        return std::nullopt;
    };
    picture_->Data().onChange = [&link] {
        if (link.window != nullptr) InvalidateRect(link.window, nullptr, TRUE);
    };
}

TImage::~TImage() {
    // The window paints from the picture, so it goes first.
    picture_->Data().onChange = nullptr;
    Link().onMessage = nullptr;
}

TCanvas& TImage::Canvas() {
    if (picture_->Empty()) picture_->MakeWhiteBitmap(Width(), Height());
    return canvas_;
}

}  // namespace kzmv
