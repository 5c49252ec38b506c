#pragma once
// Windows bitmap files made byte by byte for the picture tests: headers with any field set,
// and pixel data of any length.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kzmv::picture_test {

struct TBitmapFields {
    std::uint32_t HeaderSize = 40;  // 12 makes a core header
    std::int32_t Width = 2;
    std::int32_t Height = 2;
    std::uint16_t Planes = 1;
    std::uint16_t BitsPerPixel = 24;
    std::uint32_t Compression = 0;
    std::uint32_t CompressedSize = 0;
    std::uint32_t PaletteEntries = 0;  // written after the header, 4 bytes each (3 for core)
};

inline void Put(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The headers, the palette, then `pixelBytes` bytes of pixel data (a repeating pattern). The
// pixel offset points just past the palette.
inline std::string BitmapFile(const TBitmapFields& f, std::size_t pixelBytes) {
    const bool core = f.HeaderSize == 12;
    const std::uint32_t palette = f.PaletteEntries * (core ? 3 : 4);
    const std::uint32_t offset = 14 + f.HeaderSize + palette;
    std::string bytes = "BM";
    Put(bytes, offset + static_cast<std::uint32_t>(pixelBytes), 4);
    Put(bytes, 0, 4);
    Put(bytes, offset, 4);
    Put(bytes, f.HeaderSize, 4);
    if (core) {
        Put(bytes, static_cast<std::uint32_t>(f.Width), 2);
        Put(bytes, static_cast<std::uint32_t>(f.Height), 2);
        Put(bytes, f.Planes, 2);
        Put(bytes, f.BitsPerPixel, 2);
    } else {
        Put(bytes, static_cast<std::uint32_t>(f.Width), 4);
        Put(bytes, static_cast<std::uint32_t>(f.Height), 4);
        Put(bytes, f.Planes, 2);
        Put(bytes, f.BitsPerPixel, 2);
        Put(bytes, f.Compression, 4);
        Put(bytes, f.CompressedSize, 4);
        Put(bytes, 2835, 4);
        Put(bytes, 2835, 4);
        Put(bytes, f.PaletteEntries, 4);
        Put(bytes, 0, 4);
        // Later header versions add fields; smaller sizes than 40 keep the 40 bytes written.
        if (f.HeaderSize > 40) bytes.append(f.HeaderSize - 40, '\0');
    }
    for (std::uint32_t i = 0; i < palette; ++i) bytes.push_back(static_cast<char>(i * 37));
    for (std::size_t i = 0; i < pixelBytes; ++i) bytes.push_back(static_cast<char>(i * 11 + 3));
    return bytes;
}

inline std::span<const std::byte> Bytes(const std::string& file) { return std::as_bytes(std::span(file)); }

}  // namespace kzmv::picture_test
