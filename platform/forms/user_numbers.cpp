// Numbers shown to the user: the digits are ours, the decimal separator the back-end's.
#include "platform/forms/user_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/exceptions.h"
#include "platform/forms/user_locale.h"

namespace kzmv {
namespace {

// |value| with `decimals` digits after the point, '.' as separator, rounded half away from
// zero on its 18 significant decimal digits (so 0.125 gives "0.13", as a person would round).
std::string FixedDigits(long double value, int decimals, bool& allZero) {
    char scientific[64];
    // The magnitude is printed with 18 significant digits: one digit, the point, 17 digits, then
    // 'e' and the signed exponent, which starts at index 20.
    std::snprintf(scientific, sizeof scientific, "%.17Le", std::fabs(value));  // d.ddd...e±x
    std::string digits;
    digits.push_back(scientific[0]);
    digits.append(scientific + 2, 17);
    // For 0.125 the text is "1.25000000000000000e-01", so digits is "125000000000000000" and
    // pointAt is -1 + 1 = 0.
    int pointAt = std::atoi(scientific + 20) + 1;  // digits before the point
    if (pointAt < 0) {
        // For 0.00123 the exponent is -3, so pointAt is -2: two zeros are put in front and pointAt
        // becomes 0.
        digits.insert(0, std::size_t(-pointAt), '0');
        pointAt = 0;
    }
    const std::size_t keep = std::size_t(pointAt + decimals);
    if (digits.size() < keep) digits.append(keep - digits.size(), '0');
    // Only the first dropped digit decides the rounding, and it is taken on the magnitude, so the
    // rounding goes half away from zero; for 0.125 with 2 decimals keep is 2, and digits[2] is
    // '5'.
    const bool roundUp = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep);
    if (roundUp) {
        std::size_t i = keep;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        // The carry runs through every digit: 9.996 with 2 decimals becomes "000", then "1000"
        // with pointAt 2, which gives "10.00".
        if (i == 0) {
            digits.insert(0, "1");
            ++pointAt;
        } else {
            ++digits[i - 1];
        }
    }
    allZero = digits.find_first_not_of('0') == std::string::npos;
    std::string whole = digits.substr(0, std::size_t(pointAt));
    // An all-zero whole part is cleared completely here and becomes a single "0" on the next line.
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    const std::string fraction = digits.substr(std::size_t(pointAt));
    return fraction.empty() ? whole : whole + "." + fraction;
}

std::string FormatFixedUser(long double value, int decimals) {
    // NaN and infinities get fixed text with no decimal separator.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    bool allZero = false;
    std::string text = FixedDigits(value, decimals, allZero);
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, UserDecimalSeparator());
    }
    // The sign is left off when the rounded digits are all zero: -0.001 with 2 decimals gives
    // "0.00".
    return (value < 0 && !allZero) ? "-" + text : text;
}

}  // namespace

std::string FormatFloatUser(const std::string& pattern, long double value) {
    Assert(!pattern.empty() && pattern[0] == '0');
    int decimals = 0;
    if (pattern.size() > 1) {
        // "0.000" gives 3 decimals; plain "0" gives none and no separator.
        Assert(pattern[1] == '.' && pattern.find_first_not_of('0', 2) == std::string::npos);
        decimals = int(pattern.size()) - 2;
    }
    return FormatFixedUser(value, decimals);
}

std::string FormatUser(const std::string& format, long double value) {
    std::string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result.push_back(format[i]);
            continue;
        }
        ++i;
        // A '%' at the end of the format has nothing to convert.
        Assert(i < format.size());
        if (format[i] == '%') {
            result.push_back('%');
            continue;
        }
        // A bare "%f" shows 2 decimals.
        int decimals = 2;
        if (format[i] == '.') {
            std::size_t digitsEnd = format.find_first_not_of("0123456789", i + 1);
            Assert(digitsEnd != std::string::npos && digitsEnd > i + 1);
            decimals = std::atoi(format.c_str() + i + 1);
            // In "%.1f FPS" this sets decimals to 1, and i moves on to the 'f' that the next line
            // requires.
            i = digitsEnd;
        }
        Assert(i < format.size() && format[i] == 'f');
        // Every conversion in the format shows the same value.
        result += FormatFixedUser(value, decimals);
    }
    return result;
}

}  // namespace kzmv
