#pragma once
// Decimal text to long double, exactly and whatever the locale.
#include <string_view>

namespace kzmv {

// Reads `text`, which must be "[-]digits[.digits][(e|E)[+|-]digits]" and nothing else, into the
// long double nearest to its value (ties to even). False, with `value` left alone, for other
// text and for values beyond the range of long double.
bool DecimalToLongDouble(std::string_view text, long double& value);

}  // namespace kzmv
