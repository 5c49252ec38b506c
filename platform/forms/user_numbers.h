#pragma once
// Numbers shown to or read from the user, with the decimal separator of the user's locale.
// Model text never goes through here: it stays locale-free.
#include <string>

namespace kzmv {

// `pattern` is "0" or "0." followed by zeros: the number with that many decimals
// ("0.00" gives "-1,25" under a German locale). Rounds half away from zero on the decimal
// digits of the value; a result that rounds to zero has no minus sign.
std::string FormatFloatUser(const std::string& pattern, long double value);

// `format` is text with "%%" and fixed-point conversions "%f" / "%.Nf" (N decimals, 2 by
// default), each of which shows `value` ("%.1f FPS" gives "12,5 FPS" under a German locale).
std::string FormatUser(const std::string& format, long double value);

// Reads a number written with the user's decimal separator (no thousands separators; an
// exponent is allowed; surrounding blanks are ignored). Anything else raises EConvertError
// "'<text>' is not a valid floating point value".
double StrToFloatUser(const std::string& text);

}  // namespace kzmv
