// Linked into tests that read picture files: they read them with the decoders the programs
// register at start-up.
#include "platform/pictures/win32/win32_picture_decoders.h"

namespace {
const bool registered = (kzmv::RegisterWin32PictureDecoders(), true);
}  // namespace
