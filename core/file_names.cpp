/*
 * Decides whether a file name needs no folder put before it.
 */
#include "core/file_names.h"

namespace kzmv {

bool IsRootedFileName(std::string_view name) {
    return !name.empty() && (IsFolderSeparator(name.front()) || name.find(':') != std::string_view::npos);
}

}  // namespace kzmv
