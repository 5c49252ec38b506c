// Linked into tests that read picture files: they read them with the decoders the programs
// register at start-up.
#include "platform/pictures/qt/qt_picture_decoders.h"

namespace {
const bool registered = (kzmv::RegisterQtPictureDecoders(), true);
}  // namespace
