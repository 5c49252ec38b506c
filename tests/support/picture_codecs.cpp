// Linked into tests that read picture files: they read them with the codecs the programs
// register at start-up.
#include "platform/pictures/picture_codecs.h"

namespace {
const bool registered = (kzmv::RegisterPictureCodecs(), true);
}  // namespace
