#pragma once
// The folder of the running executable: the program finds the bitmaps delivered beside it
// there. Each operating system's folder beside this header supplies it.
#include <filesystem>

namespace kzmv {

// Empty when the system cannot tell.
std::filesystem::path ExecutableFolder();

// Makes the executable's folder the current folder; a failure leaves the current folder as
// it was and is not reported.
void ChangeToExecutableFolder();

}  // namespace kzmv
