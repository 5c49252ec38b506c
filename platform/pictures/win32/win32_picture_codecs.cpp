#include "platform/pictures/picture_codecs.h"

#include "platform/win32/win32_api.h"
// After windows.h:
#include <wincodec.h>

#include <cstring>

#include "core/exceptions.h"
#include "platform/pictures/picture_files.h"

namespace kzmv {

namespace {

// A COM interface pointer released when it goes.
template <class Interface>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    Interface** Out() { return &pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }

private:
    Interface* pointer_ = nullptr;
};

// COM for the current thread while decoding. A thread that already runs COM in another mode
// keeps it (and the imaging factory works there too).
class TComScope {
public:
    TComScope() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~TComScope() {
        if (initialized_) CoUninitialize();
    }
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;

private:
    bool initialized_;
};

[[noreturn]] void NotABitmap() { throw EInvalidGraphic("Bitmap image is not valid"); }

void Check(HRESULT result) {
    if (FAILED(result)) NotABitmap();
}

// The imaging component's BMP decoder reads the bytes (no other format is tried); the frame is
// converted to 32-bit RGBA and copied out with the bottom row first.
TTextureImage DecodeBitmap(std::span<const std::byte> bytes) {
    // Bytes that cannot be a bitmap (no file header with its "BM" mark and an information
    // header) never reach the decoder: Wine's leaves the process's heap damaged after some.
    constexpr std::size_t SmallestHeaders = 14 + 12;
    if (bytes.size() < SmallestHeaders || bytes.size() > MAXDWORD || bytes[0] != std::byte{'B'} ||
        bytes[1] != std::byte{'M'})
        NotABitmap();
    const TComScope com;
    TComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))))
        throw EInvalidGraphic("Windows Imaging Component is not available");
    TComPtr<IWICStream> stream;
    Check(factory->CreateStream(stream.Out()));
    // The stream reads the caller's bytes in place; they outlive every object made here.
    Check(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<std::byte*>(bytes.data())),
                                       DWORD(bytes.size())));
    TComPtr<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoder(GUID_ContainerFormatBmp, nullptr, decoder.Out()));
    Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand));
    TComPtr<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, frame.Out()));
    TComPtr<IWICBitmapSource> rgba;
    Check(WICConvertBitmapSource(GUID_WICPixelFormat32bppRGBA, frame.Get(), rgba.Out()));
    UINT width = 0, height = 0;
    Check(rgba->GetSize(&width, &height));
    if (width == 0 || height == 0 || width > 0x7FFF || height > 0x7FFF) NotABitmap();

    TTextureImage image;
    image.Width = int(width);
    image.Height = int(height);
    const std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<std::uint8_t> topFirst(rowBytes * height);
    Check(rgba->CopyPixels(nullptr, UINT(rowBytes), UINT(topFirst.size()), topFirst.data()));
    image.Rgba.resize(topFirst.size());
    for (UINT row = 0; row < height; ++row)
        std::memcpy(image.Rgba.data() + rowBytes * row, topFirst.data() + rowBytes * (height - 1 - row), rowBytes);
    return image;
}

}  // namespace

void RegisterPictureCodecs() { RegisterPictureDecoder(".bmp", DecodeBitmap); }

}  // namespace kzmv
