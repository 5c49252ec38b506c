#include "platform/forms/user_numbers.h"

#include <charconv>
#include <string_view>

#include "core/exceptions.h"
#include "platform/forms/user_locale.h"
#include "platform/forms/win32/win32_bridge.h"

namespace kzmv {

std::string UserDecimalSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return ".";
    return WideToUtf8(separator);
}

double StrToFloatUser(const std::string& text) {
    const auto invalid = [&text] { return EConvertError("'" + text + "' is not a valid floating point value"); };
    const std::string_view blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) throw invalid();
    const std::string_view number(text.data() + first, text.find_last_not_of(blanks) - first + 1);
    // The user's separator becomes the point; any other character than digits, signs and an
    // exponent (a group separator, a '.' where the separator is ',') makes the text no number.
    const std::string separator = UserDecimalSeparator();
    std::string plain;
    for (std::size_t i = 0; i < number.size();) {
        if (number.substr(i, separator.size()) == separator) {
            plain.push_back('.');
            i += separator.size();
            continue;
        }
        const char c = number[i++];
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == 'E')) throw invalid();
        plain.push_back(c);
    }
    // A plus sign in front is allowed; the standard reader takes only a minus.
    if (plain.size() > 1 && plain[0] == '+' && plain[1] != '-' && plain[1] != '+') plain.erase(0, 1);
    double value = 0;
    const char* end = plain.data() + plain.size();
    const auto [rest, error] = std::from_chars(plain.data(), end, value);
    if (error != std::errc() || rest != end) throw invalid();
    return value;
}

}  // namespace kzmv
