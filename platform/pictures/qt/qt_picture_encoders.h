#pragma once
// Picture encoding through Qt's image writers (QtGui only: no display is needed).
namespace kzmv {

// Registers the ".png" encoder with the picture files layer: 8-bit RGB (alpha dropped: the
// pictures written are opaque), the top row first as PNG stores it, no time stamp or other
// varying chunk; and ".jpg" and ".jpeg" (JPEG of quality 90). Calling it again does nothing new.
void RegisterQtPictureEncoders();

}  // namespace kzmv
