// The bitmap layout check: files that hold the pixel data their headers declare pass; files cut
// short, headers that claim more than the file holds, and headers that make no sense are
// "Bitmap image is not valid". No decoder is involved.
#include <gtest/gtest.h>

#include <string>

#include "core/exceptions.h"
#include "platform/pictures/bitmap_layout.h"
#include "tests/platform/pictures/bitmap_file_builder.h"

namespace kzmv {
namespace {

using picture_test::BitmapFile;
using picture_test::Bytes;
using picture_test::TBitmapFields;

// Codes for the header's Compression field, used by the cases below.
constexpr std::uint32_t RunLength8 = 1, RunLength4 = 2, BitFields = 3, Jpeg = 4;

// For 8 bits or fewer a full palette of 2^bits entries is declared. For example, 4 bits gives 16
// entries, 64 bytes after a 40-byte header, which puts the pixel offset at 14 + 40 + 64 = 118.
TBitmapFields Fields(std::int32_t width, std::int32_t height, std::uint16_t bits) {
    TBitmapFields f;
    f.Width = width;
    f.Height = height;
    f.BitsPerPixel = bits;
    if (bits <= 8) f.PaletteEntries = 1u << bits;
    return f;
}

// Works on a copy of f, so a case can change one field inline; a lambda that captures nothing
// converts to the function pointer.
TBitmapFields With(TBitmapFields f, void (*change)(TBitmapFields&)) {
    change(f);
    return f;
}

struct Case {
    const char* name;
    std::string file;
};

TEST(BitmapLayout, FilesThatHoldTheirPixelDataPass) {
    // Each case writes at least the padded rows its header declares. At 24 bits, 3 pixels take 9
    // bytes, padded to 12, so two rows take 24. At 32 bits, 5 pixels take 20 bytes; a height of -3
    // means three rows stored top-down, 60 bytes. At 16 bits, 3 pixels take 6 bytes, padded to 8.
    // At 4 bits, 9 pixels take 4.5 bytes, padded to 8. At 1 bit, 33 pixels take 5 bytes, padded to
    // 8, so two rows take 16.
    const Case cases[] = {
        // Rows are padded to four bytes: 2 x 24 bits take 8 bytes a row.
        {"24 bits, 2 x 2", BitmapFile(Fields(2, 2, 24), 16)},
        {"24 bits, 3 x 2, extra bytes after the rows", BitmapFile(Fields(3, 2, 24), 24 + 100)},
        {"32 bits, top-down", BitmapFile(Fields(5, -3, 32), 60)},
        {"16 bits with bit fields",
         BitmapFile(With(Fields(3, 1, 16), [](TBitmapFields& f) { f.Compression = BitFields; }), 8)},
        {"8 bits with a palette", BitmapFile(Fields(5, 2, 8), 16)},
        {"4 bits", BitmapFile(Fields(9, 1, 4), 8)},
        {"1 bit, 33 pixels wide", BitmapFile(Fields(33, 2, 1), 16)},
        {"core header", BitmapFile(With(Fields(2, 2, 24), [](TBitmapFields& f) { f.HeaderSize = 12; }), 16)},
        {"version 5 header", BitmapFile(With(Fields(2, 2, 24), [](TBitmapFields& f) { f.HeaderSize = 124; }), 16)},
        {"run-length 8 bits", BitmapFile(With(Fields(4, 2, 8),
                                              [](TBitmapFields& f) {
                                                  // The declared run-length size equals the 10 bytes
                                                  // the builder writes, so the declared runs fit
                                                  // inside the file.
                                                  f.Compression = RunLength8;
                                                  f.CompressedSize = 10;
                                              }),
                                         10)},
        {"run-length 4 bits", BitmapFile(With(Fields(4, 2, 4),
                                              [](TBitmapFields& f) {
                                                  f.Compression = RunLength4;
                                                  f.CompressedSize = 6;
                                              }),
                                         6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(CheckBitmapLayout(Bytes(c.file)));
    }
}

TEST(BitmapLayout, ShortOrInconsistentFilesAreNotValid) {
    // 14 + 40 header bytes plus 16 pixel bytes make 70 bytes, with the pixel offset at 54.
    const std::string good = BitmapFile(Fields(2, 2, 24), 16);
    std::string notBm = good;
    // Byte 1 is the second letter of the "BM" signature.
    notBm[1] = 'A';
    std::string offsetBeyond = good;
    // Byte 10 is the low byte of the pixel offset, after the 2-byte signature, the 4-byte size and
    // 4 reserved bytes. Writing 70 there, the file's size, moves the offset to the end and leaves
    // no pixel bytes, while the offset's upper bytes stay zero.
    offsetBeyond[10] = static_cast<char>(good.size());
    // In the 137-byte case, 54 header bytes plus 83 data bytes stand against 96-byte rows times
    // 196,833. With the largest widths, width times bits per pixel exceeds 32 bits, and a height
    // of the int32 minimum has no positive counterpart in int32.
    const Case cases[] = {
        {"empty", ""},
        {"file header only", good.substr(0, 14)},
        {"header cut short", good.substr(0, 30)},
        {"last pixel byte missing", good.substr(0, good.size() - 1)},
        {"no pixel data", good.substr(0, 54)},
        {"not BM", notBm},
        {"pixel offset at the end", offsetBeyond},
        {"a 137-byte file claiming 32 x 196,833 pixels", BitmapFile(Fields(32, 196'833, 24), 83)},
        {"largest width and height", BitmapFile(Fields(0x7fffffff, 0x7fffffff, 32), 64)},
        {"largest width, top-down", BitmapFile(Fields(0x7fffffff, -0x7fffffff - 1, 32), 64)},
        {"width 0", BitmapFile(Fields(0, 2, 24), 16)},
        {"negative width", BitmapFile(Fields(-2, 2, 24), 16)},
        {"height 0", BitmapFile(Fields(2, 0, 24), 16)},
        {"two planes", BitmapFile(With(Fields(2, 2, 24), [](TBitmapFields& f) { f.Planes = 2; }), 16)},
        {"7 bits a pixel", BitmapFile(Fields(2, 2, 7), 16)},
        {"header size 20", BitmapFile(With(Fields(2, 2, 24), [](TBitmapFields& f) { f.HeaderSize = 20; }), 16)},
        {"header larger than the file",
         BitmapFile(With(Fields(2, 2, 24), [](TBitmapFields& f) { f.HeaderSize = 4000; }), 16).substr(0, 200)},
        {"embedded JPEG", BitmapFile(With(Fields(2, 2, 24), [](TBitmapFields& f) { f.Compression = Jpeg; }), 16)},
        {"run-length data beyond the file", BitmapFile(With(Fields(4, 2, 8),
                                                            [](TBitmapFields& f) {
                                                                f.Compression = RunLength8;
                                                                // One byte more is declared than the 10 written.
                                                                f.CompressedSize = 11;
                                                            }),
                                                       10)},
        {"run-length without data",
         BitmapFile(With(Fields(4, 2, 8), [](TBitmapFields& f) { f.Compression = RunLength8; }), 10)},
        {"run-length 8 at 4 bits", BitmapFile(With(Fields(4, 2, 4),
                                                   [](TBitmapFields& f) {
                                                       f.Compression = RunLength8;
                                                       f.CompressedSize = 10;
                                                   }),
                                              10)},
        {"run-length top-down", BitmapFile(With(Fields(4, -2, 8),
                                                [](TBitmapFields& f) {
                                                    f.Compression = RunLength8;
                                                    f.CompressedSize = 10;
                                                }),
                                           10)},
        {"run-length runs too few for the pixels", BitmapFile(With(Fields(32, 196'833, 8),
                                                                   [](TBitmapFields& f) {
                                                                       // 64 bytes of runs are far too few for 32 × 196,833
                                                                       // pixels.
                                                                       f.Compression = RunLength8;
                                                                       f.CompressedSize = 64;
                                                                   }),
                                                              64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that does not throw is recorded as a failure, and any exception other than
        // EInvalidGraphic escapes and fails the test; every kind of fault must give the one
        // message checked below.
        try {
            CheckBitmapLayout(Bytes(c.file));
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message(), "Bitmap image is not valid");
        }
    }
}

}  // namespace
}  // namespace kzmv
