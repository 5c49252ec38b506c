// The locale-free converters of SMD text: reals through one exact double operation where that
// surely gives the float the long double way gives, else the long double way; and integers.
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <string>

#include "core/decimal_text.h"
#include "core/exceptions.h"
#include "model_files/smd_text.h"
#include "model_files/smd_text_scanning.h"

namespace kzmv {

using smd_text::IsDigit;

// ---------------------------------------------------------------------------------------
// Numbers

namespace {

// 10^k for k = 0..27: 5^27 still fits the 64-bit significand, so each is exact.
constexpr int MaxExactPowerOfTen = 27;
constexpr std::array<long double, MaxExactPowerOfTen + 1> ExactPowersOfTen = [] {
    std::array<long double, MaxExactPowerOfTen + 1> powers{};
    long double power = 1.0L;
    for (auto& entry : powers) {
        entry = power;
        power *= 10.0L;
    }
    return powers;
}();

// Up to 19 significant digits always fit an unsigned 64-bit integer.
constexpr int MaxExactDigits = 19;

// 10^k for k = 0..22 is exact in a double.
constexpr int MaxExactDoublePowerOfTen = 22;
constexpr std::array<double, MaxExactDoublePowerOfTen + 1> ExactDoublePowersOfTen = [] {
    std::array<double, MaxExactDoublePowerOfTen + 1> powers{};
    double power = 1.0;
    for (auto& entry : powers) {
        entry = power;
        power *= 10.0;
    }
    return powers;
}();

// The float that the long double nearest to mantissa x 10^exponent rounds to, found with one
// double operation when that is sure to give the same float: both operands are exact, so the
// double result d lies within half a double step of the decimal value, and the long double
// within half a (finer) long double step. Unless d lies within a couple of double steps of a
// point halfway between two floats, the decimal value, d and the long double all round to the
// same float. Returns false when it cannot tell (near a halfway point, outside the normal
// floats, or operands that are not exact), and the caller takes the long double way.
bool QuickFloat(std::uint64_t mantissa, int exponent, float& result) {
    if (mantissa > (std::uint64_t{1} << 53) || exponent < -MaxExactDoublePowerOfTen ||
        exponent > MaxExactDoublePowerOfTen)
        return false;
    const double d = exponent >= 0 ? static_cast<double>(mantissa) * ExactDoublePowersOfTen[exponent]
                                   : static_cast<double>(mantissa) / ExactDoublePowersOfTen[-exponent];
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (biasedExponent < 1023 - 126 || biasedExponent > 1023 + 127) return false;  // float normals only
    // The 29 low significand bits are what a float drops; 2^28 there is a halfway point.
    const auto dropped = static_cast<std::int64_t>(bits & ((std::uint64_t{1} << 29) - 1));
    const std::int64_t halfway = std::int64_t{1} << 28;
    if (dropped >= halfway - 2 && dropped <= halfway + 2) return false;
    result = static_cast<float>(d);
    return true;
}

// The rare field with more significant digits or a large exponent: an exact conversion that
// ignores the locale. It wants "." as the separator and no "+" sign; a value beyond the range
// of long double reads as 0 like any other unreadable field.
long double ConvertLongField(std::string_view unsignedBody, bool negative) {
    std::string normal;
    normal.reserve(unsignedBody.size() + 1);
    if (negative) normal.push_back('-');
    for (const char c : unsignedBody) normal.push_back(c == ',' ? '.' : c);
    long double value = 0.0L;
    return DecimalToLongDouble(normal, value) ? value : 0.0L;
}

}  // namespace

float SmdTextToReal(std::string_view field) noexcept {
    const char* p = field.data();
    const char* end = p + field.size();
    while (end > p && end[-1] == ' ') --end;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* const body = p;

    // Mantissa: significant digits into an integer, the decimal point into the exponent.
    std::uint64_t mantissa = 0;
    int significantDigits = 0;
    bool fitsMantissa = true;
    bool anyDigit = false;
    bool separatorSeen = false;
    int decimalExponent = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            anyDigit = true;
            if (mantissa == 0 && c == '0') {
                if (separatorSeen) --decimalExponent;
            } else if (significantDigits < MaxExactDigits) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
                ++significantDigits;
                if (separatorSeen) --decimalExponent;
            } else {
                fitsMantissa = false;
            }
        } else if ((c == '.' || c == ',') && !separatorSeen) {
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return 0.0f;

    // Exponent, saturated far beyond any float so that long digit runs cannot overflow.
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool exponentNegative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            exponentNegative = *p == '-';
            ++p;
        }
        if (p == end || !IsDigit(*p)) return 0.0f;
        for (; p < end && IsDigit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000);
        if (exponentNegative) exponent = -exponent;
    }
    if (p != end) return 0.0f;
    if (mantissa == 0) return negative ? -0.0f : 0.0f;

    const int totalExponent = decimalExponent + exponent;
    if (float quick = 0; fitsMantissa && QuickFloat(mantissa, totalExponent, quick)) return negative ? -quick : quick;
    long double value;
    if (fitsMantissa && totalExponent >= -MaxExactPowerOfTen && totalExponent <= MaxExactPowerOfTen) {
        // Both operands are exact, so the one rounding of the product or quotient gives the
        // long double nearest to the decimal value.
        value = static_cast<long double>(mantissa);
        if (totalExponent >= 0)
            value *= ExactPowersOfTen[static_cast<std::size_t>(totalExponent)];
        else
            value /= ExactPowersOfTen[static_cast<std::size_t>(-totalExponent)];
        if (negative) value = -value;
    } else {
        value = ConvertLongField(std::string_view(body, static_cast<std::size_t>(end - body)), negative);
    }
    // Beyond the float range this gives an infinity, as the masked float conversion does.
    return static_cast<float>(value);
}

namespace {

[[noreturn]] void ThrowNotAnInteger(std::string_view field) {
    throw EConvertError("'" + std::string(field) + "' is not a valid integer value");
}

}  // namespace

int SmdTextToInteger(std::string_view field) {
    const char* p = field.data();
    const char* const end = p + field.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) ThrowNotAnInteger(field);
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; p < end; ++p) {
        if (!IsDigit(*p)) ThrowNotAnInteger(field);
        value = value * 10 + (*p - '0');
        if (value > limit) ThrowNotAnInteger(field);
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace kzmv
