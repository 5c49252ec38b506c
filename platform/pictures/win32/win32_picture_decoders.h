#pragma once
// Picture decoding through the Windows Imaging Component (no window is needed).
namespace kzmv {

// Registers the ".bmp" decoder with the picture files layer; calling it again does nothing new.
void RegisterWin32PictureDecoders();

}  // namespace kzmv
