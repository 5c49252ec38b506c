#pragma once
// Moving pictures: frames of one size written as an animated GIF through giflib. One palette of
// up to 256 colours is made from all the frames together by giflib's quantizer (a median cut of
// their colours), and every pixel takes its colour's entry with no dithering, so that flat
// colours stay flat from frame to frame. The GIF loops forever. The same frames give the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/pictures/picture_files.h"

namespace kzmv {

// The most pixels of all frames together: the quantizer wants them all at once, four bytes each.
inline constexpr std::size_t MostAnimatedGifPixels = std::size_t(64) << 20;

class TAnimatedGif {
public:
    TAnimatedGif(int width, int height);

    // Adds a frame of the GIF's size (RGBA, bottom row first; alpha is not kept), shown for
    // `delayCentiseconds` hundredths of a second (1 to 65535). Frames beyond MostAnimatedGifPixels
    // raise EInvalidGraphic.
    void Add(const TTextureImage& frame, int delayCentiseconds);
    int FrameCount() const { return int(delays_.size()); }

    // The GIF file's bytes. EInvalidGraphic without frames or when giflib fails.
    std::vector<std::byte> Encode() const;

private:
    int width_;
    int height_;
    // The frames' colours, top row first, one frame after the other: what the quantizer reads.
    std::vector<std::uint8_t> red_, green_, blue_;
    std::vector<int> delays_;
};

}  // namespace kzmv
