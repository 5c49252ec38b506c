// Bitmap pictures, as textures and image controls read them: the layout check, then the
// decoder the application registers (Qt's image readers).
#include "platform/pictures/picture_codecs.h"
#include "platform/pictures/picture_files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = (kzmv::RegisterPictureCodecs(), true);
    (void)registered;
    kzmv::fuzz::Expect([&] {
        const kzmv::TTextureImage image = kzmv::DecodeBitmapBytes(std::as_bytes(std::span(data, size)));
        // Every pixel the decoder claims must be there.
        kzmv::Assert(image.Rgba.size() == std::size_t(image.Width) * std::size_t(image.Height) * 4);
    });
    return 0;
}
