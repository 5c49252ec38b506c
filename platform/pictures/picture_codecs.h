#pragma once
// The picture codecs of the window-system back-end this program is built with
// (platform/pictures/<back-end>/): what reads the figure's bitmaps and writes pictures.
namespace kzmv {

// Registers the back-end's decoders (".bmp" on every back-end) and encoders (".png", ".jpg" and
// ".jpeg" where the back-end writes pictures) with the picture files layer. Calling it again
// does nothing new.
void RegisterPictureCodecs();

}  // namespace kzmv
