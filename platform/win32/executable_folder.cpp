#include "platform/executable_folder.h"

#include <system_error>
#include <vector>

#include "platform/win32/win32_api.h"

namespace kzmv {

std::filesystem::path ExecutableFolder() {
    // The path may be longer than MAX_PATH; the buffer grows until the whole path fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace kzmv
