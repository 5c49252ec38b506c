#pragma once
// The smaller levels of a texture's mipmap chain, made on the processor.
#include "platform/pictures/picture_files.h"

namespace kzmv {

// The level below `level`: half its width and half its height (never below 1). Each texel comes
// from the 2x2 block above it (a block cut by an edge of size 1 repeats its texels): the two
// texels of each row are averaged, then the two rows, every average rounded half up, channel by
// channel. On power-of-two pictures this is the chain Mesa's llvmpipe makes itself.
TTextureImage HalvedLevel(const TTextureImage& level);

}  // namespace kzmv
