#pragma once
// File names as the data names them, on either system: a model may name its textures the
// Windows way ("C:\figure\skin.bmp", "\\server\share\skin.bmp") or the POSIX way.
#include <string_view>

namespace kzmv {

inline bool IsFolderSeparator(char c) { return c == '/' || c == '\\'; }

// Whether the name stands for its file without a folder put in front: it begins with a
// separator (the root, a network share "\\server\...") or holds a ":" (a drive, "C:\...").
// Such names are taken as they are; others are looked for in folders.
bool IsRootedFileName(std::string_view name);

}  // namespace kzmv
