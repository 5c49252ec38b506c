#pragma once
// The model formats every program registers at start: "nmesh", then "smd".

namespace kzmv {

// Registers both formats on the first call; later calls do nothing.
void RegisterModelFileFormats();

}  // namespace kzmv
