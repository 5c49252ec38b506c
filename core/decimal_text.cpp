#include "core/decimal_text.h"

#include <charconv>
#include <locale>
#include <sstream>
#include <string>

namespace kzmv {

bool DecimalToLongDouble(std::string_view text, long double& value) {
    if (text.empty() || text.front() == '+' || text.front() == ' ') return false;
#if defined(__MINGW32__)
    // MinGW-w64's std::from_chars converts long double through double, rounding twice; its C
    // library's strtold, which the stream reads with under the classic locale, is exact.
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    long double read = 0.0L;
    in >> read;
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) return false;
    value = read;
    return true;
#else
    long double read = 0.0L;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    value = read;
    return true;
#endif
}

}  // namespace kzmv
