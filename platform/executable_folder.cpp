#include "platform/executable_folder.h"

#include <system_error>

// ExecutableFolder is each system's (linux/, win32/); changing to it is the same everywhere.
namespace kzmv {

void ChangeToExecutableFolder() {
    const std::filesystem::path folder = ExecutableFolder();
    if (folder.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(folder, ignored);
}

}  // namespace kzmv
