#include "platform/pictures/bitmap_layout.h"

#include <cstdint>
#include <cstdlib>

#include "core/exceptions.h"

namespace kzmv {

namespace {

[[noreturn]] void NotValid() { throw EInvalidGraphic("Bitmap image is not valid"); }

// Little-endian fields; the caller has checked that they lie inside the bytes.
std::uint32_t Unsigned(std::span<const std::byte> bytes, std::size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(bytes[offset + i]);
    return value;
}

std::int32_t Signed32(std::span<const std::byte> bytes, std::size_t offset) {
    return static_cast<std::int32_t>(Unsigned(bytes, offset, 4));
}

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t CoreHeaderSize = 12;
constexpr std::size_t InfoHeaderSize = 40;

// The compressions of the info header.
constexpr std::uint32_t Uncompressed = 0;
constexpr std::uint32_t RunLength8 = 1;
constexpr std::uint32_t RunLength4 = 2;
constexpr std::uint32_t BitFields = 3;
constexpr std::uint32_t AlphaBitFields = 6;

struct TDeclared {
    std::int64_t Width = 0;
    std::int64_t Height = 0;  // rows; negative for top-down info bitmaps
    std::uint32_t Planes = 0;
    std::uint32_t BitsPerPixel = 0;
    std::uint32_t Compression = Uncompressed;
    std::uint32_t CompressedSize = 0;
};

TDeclared ReadHeaders(std::span<const std::byte> bytes) {
    if (bytes.size() < FileHeaderSize + 4 || bytes[0] != std::byte{'B'} || bytes[1] != std::byte{'M'}) NotValid();
    const std::uint32_t headerSize = Unsigned(bytes, FileHeaderSize, 4);
    if (headerSize != CoreHeaderSize && headerSize < InfoHeaderSize) NotValid();
    if (headerSize > bytes.size() - FileHeaderSize) NotValid();
    TDeclared declared;
    const std::size_t h = FileHeaderSize;
    if (headerSize == CoreHeaderSize) {
        declared.Width = Unsigned(bytes, h + 4, 2);
        declared.Height = Unsigned(bytes, h + 6, 2);
        declared.Planes = Unsigned(bytes, h + 8, 2);
        declared.BitsPerPixel = Unsigned(bytes, h + 10, 2);
    } else {
        declared.Width = Signed32(bytes, h + 4);
        declared.Height = Signed32(bytes, h + 8);
        declared.Planes = Unsigned(bytes, h + 12, 2);
        declared.BitsPerPixel = Unsigned(bytes, h + 14, 2);
        declared.Compression = Unsigned(bytes, h + 16, 4);
        declared.CompressedSize = Unsigned(bytes, h + 20, 4);
    }
    return declared;
}

bool KnownDepth(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

void CheckBitmapLayout(std::span<const std::byte> bytes) {
    const TDeclared declared = ReadHeaders(bytes);
    if (declared.Width <= 0 || declared.Height == 0 || declared.Planes != 1 || !KnownDepth(declared.BitsPerPixel))
        NotValid();
    const std::int64_t pixelOffset = Unsigned(bytes, 10, 4);
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    if (pixelOffset >= fileSize) NotValid();
    const std::int64_t pixelBytes = fileSize - pixelOffset;
    switch (declared.Compression) {
        case Uncompressed:
        case BitFields:
        case AlphaBitFields: {
            // Rows are padded to whole 32-bit words. Divided rather than multiplied, so that
            // no declared size can overflow the comparison.
            const std::int64_t rowBytes = (declared.Width * declared.BitsPerPixel + 31) / 32 * 4;
            if (std::llabs(declared.Height) > pixelBytes / rowBytes) NotValid();
            return;
        }
        case RunLength8:
        case RunLength4:
            // Runs are drawn bottom-up only, in the depth their name gives.
            if (declared.Height < 0 || declared.BitsPerPixel != (declared.Compression == RunLength8 ? 8u : 4u))
                NotValid();
            if (declared.CompressedSize == 0 || declared.CompressedSize > pixelBytes) NotValid();
            // A run of two bytes draws at most 255 pixels. Escapes may skip pixels or end the
            // picture early, but skipped pixels have no colour of their own (decoders leave
            // whatever their memory held), so the runs must be able to draw every pixel.
            if (declared.Width * declared.Height > std::int64_t(declared.CompressedSize / 2) * 255) NotValid();
            return;
        default: NotValid();  // embedded JPEG or PNG, or no compression known
    }
}

}  // namespace kzmv
