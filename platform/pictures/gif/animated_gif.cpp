/*
 * Builds an animated GIF in two stages. Add flips each frame to top row first and appends its red,
 * green and blue bytes to three shared buffers, which grow only while the total stays within
 * MostAnimatedGifPixels. Encode quantizes all buffered frames at once into one 256-entry palette
 * and per-pixel indices. It then writes, through giflib into a byte vector, the screen, the loop
 * extension and each frame with its delay, and closes the stream to get the finished bytes.
 */
#include "platform/pictures/gif/animated_gif.h"

#include <gif_lib.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "core/exceptions.h"

namespace kzmv {
namespace {

// The global colour map always has this many entries; any entries the quantizer leaves unset stay
// zero from palette{}.
constexpr int PaletteSize = 256;
// A frame's delay is stored in a 16-bit field of the graphics control extension.
constexpr int LongestDelay = 65535;

// giflib's write callback: UserData is the vector given to EGifOpen, and returning count reports
// every byte as written.
int AppendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<std::vector<std::byte>*>(gif->UserData);
    const auto* first = reinterpret_cast<const std::byte*>(bytes);
    out->insert(out->end(), first, first + count);
    return count;
}

// The step names the stage that failed; giflib's code becomes readable text.
[[noreturn]] void Fail(const std::string& step, int error) {
    throw EInvalidGraphic("Cannot write the GIF (" + step + "): " + GifErrorString(error));
}

// Closes the file on every way out; giflib frees it either way.
struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

}  // namespace

// The screen descriptor holds each side in 16 bits.
TAnimatedGif::TAnimatedGif(int width, int height) : width_(width), height_(height) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535)
        throw EInvalidGraphic("A GIF's sides are 1 to 65535 pixels");
}

void TAnimatedGif::Add(const TTextureImage& frame, int delayCentiseconds) {
    Assert(frame.Width == width_ && frame.Height == height_);
    Assert(delayCentiseconds >= 1 && delayCentiseconds <= LongestDelay);
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);
    // Checked before any byte is appended, so a rejected frame leaves the buffers as they were;
    // red_.size() counts the pixels of every frame so far.
    if (red_.size() + pixels > MostAnimatedGifPixels)
        throw EInvalidGraphic("Too many frames for one GIF: at most " + std::to_string(MostAnimatedGifPixels) +
                              " pixels in all");
    // The frame comes bottom row first, so rows are read from the last down: for height 3, rows 2,
    // 1, 0.
    for (int row = height_ - 1; row >= 0; --row) {
        const std::uint8_t* pixel = frame.Rgba.data() + std::size_t(row) * std::size_t(width_) * 4;
        for (int x = 0; x < width_; ++x, pixel += 4) {
            red_.push_back(pixel[0]);
            green_.push_back(pixel[1]);
            blue_.push_back(pixel[2]);
        }
    }
    delays_.push_back(delayCentiseconds);
}

std::vector<std::byte> TAnimatedGif::Encode() const {
    if (delays_.empty()) throw EInvalidGraphic("A GIF needs a frame");
    const std::size_t pixels = std::size_t(width_) * std::size_t(height_);

    // The quantizer takes its input as writable buffers; it reads them only.
    std::vector<std::uint8_t> red = red_, green = green_, blue = blue_;
    // One palette index for each pixel of every frame.
    std::vector<GifByteType> indices(red.size());
    std::array<GifColorType, PaletteSize> palette{};
    // In: the most colours wanted; out: how many the quantizer used.
    int colours = PaletteSize;
    // The frames are passed as one tall picture, so one palette covers them all: three 10x4 frames
    // give width 10, height 12.
    if (GifQuantizeBuffer(unsigned(width_), unsigned(red.size() / std::size_t(width_)), &colours, red.data(),
                          green.data(), blue.data(), indices.data(), palette.data()) != GIF_OK)
        throw EInvalidGraphic("Cannot write the GIF: its colours cannot be reduced to a palette");

    std::vector<std::byte> bytes;
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&bytes, AppendBytes, &error));
    if (!gif) Fail("open", error);
    // Asks for the 89a format, the one that carries graphics control and application extensions.
    EGifSetGifVersion(gif.get(), true);
    ColorMapObject* map = GifMakeMapObject(PaletteSize, palette.data());
    if (map == nullptr) throw EInvalidGraphic("Cannot write the GIF: out of memory");
    // Colour resolution 8 bits, background colour index 0.
    const int described = EGifPutScreenDesc(gif.get(), width_, height_, 8, 0, map);
    GifFreeMapObject(map);
    if (described != GIF_OK) Fail("screen", gif->Error);

    // Loop forever: the application extension viewers know, with a loop count of 0.
    static const GifByteType Application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType LoopForever[] = {1, 0, 0};
    // Written after the screen descriptor and before the first frame, once for the whole file.
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), sizeof Application, Application) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), sizeof LoopForever, LoopForever) != GIF_OK ||
        EGifPutExtensionTrailer(gif.get()) != GIF_OK)
        Fail("loop", gif->Error);

    for (std::size_t f = 0; f < delays_.size(); ++f) {
        // Each frame's own extension, written just before its image, carries its delay; no colour
        // is transparent.
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delays_[f];
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        // EGifGCBToExtension fills four bytes.
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(length), extension) != GIF_OK)
            Fail("frame delay", gif->Error);
        // Each frame covers the whole screen from 0,0, not interlaced, with no local colour map,
        // so the global palette applies.
        if (EGifPutImageDesc(gif.get(), 0, 0, width_, height_, false, nullptr) != GIF_OK) Fail("frame", gif->Error);
        // Frames lie one after another in indices: frame 2 of 10x4 frames starts at index 80.
        GifByteType* frame = indices.data() + f * pixels;
        // Rows go top first, the order Add stored them in.
        for (int row = 0; row < height_; ++row)
            if (EGifPutLine(gif.get(), frame + std::size_t(row) * std::size_t(width_), width_) != GIF_OK)
                Fail("frame rows", gif->Error);
    }
    // Released first so the deleter does not close the handle a second time; closing here lets a
    // failure be reported.
    GifFileType* closing = gif.release();
    if (EGifCloseFile(closing, &error) != GIF_OK) Fail("close", error);
    return bytes;
}

}  // namespace kzmv
