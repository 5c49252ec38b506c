/*
 * Finds the running program's folder from the /proc/self/exe link, or an empty path when the link
 * cannot be read.
 */
#include "platform/executable_folder.h"

#include <system_error>

namespace kzmv {

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

}  // namespace kzmv
