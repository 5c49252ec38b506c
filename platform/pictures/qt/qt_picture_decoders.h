#pragma once
// Picture decoding through Qt's image readers (QtGui only: no display is needed).
namespace kzmv {

// Registers the ".bmp" decoder with the picture files layer; calling it again does nothing new.
void RegisterQtPictureDecoders();

}  // namespace kzmv
