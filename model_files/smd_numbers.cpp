// The locale-free converters of SMD text: reals through one exact double operation where that
// surely gives the float the long double way gives, else the long double way; integers; and
// the plain forms read straight from the text several digits at a time.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/decimal_text.h"
#include "core/exceptions.h"
#include "model_files/smd_text.h"
#include "model_files/smd_text_scanning.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---------------------------------------------------------------------------------------
// Plain numbers straight from the text

namespace {

static_assert(std::endian::native == std::endian::little, "digits are gathered little-endian");

// The number written by the `count` digits (0 to 8) from `digits` on, converted side by side
// rather than one at a time: the digits move to the top of a 64-bit word, behind as many
// leading zeros as it takes, and neighbours are combined by 10, 100 and 10000. The 8 bytes
// from `digits` on must be readable; those after the digits do not matter.
std::uint64_t DigitsValue(const char* digits, int count) noexcept {
    if (count == 0) return 0;
    std::uint64_t x;
    std::memcpy(&x, digits, sizeof x);
    x = (x & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - count));
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
}

// Bit k: byte k of the 16 from `p` on is a decimal digit.
unsigned DigitMask(const char* p) noexcept {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
    return static_cast<unsigned>(_mm_movemask_epi8(digits));
#else
    unsigned mask = 0;
    for (int k = 0; k < 16; ++k)
        if (IsDigit(p[k])) mask |= 1u << k;
    return mask;
#endif
}

constexpr std::array<std::uint64_t, 9> PowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
// 10^-k rounded to double: not exact, see ReadPlainReal.
constexpr std::array<double, 9> NegativePowersOfTen = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};

}  // namespace

bool smd_text::ReadPlainInteger(std::string_view field, int& value) noexcept {
    if (field.empty()) return false;
    const char* p = field.data();
    const bool negative = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    const int digits = std::countr_zero(~DigitMask(p));
    if (digits == 0 || digits > 8 || p + digits != field.data() + field.size()) return false;
    const auto magnitude = static_cast<int>(DigitsValue(p, digits));
    value = negative ? -magnitude : magnitude;
    return true;
}

// The mantissa m (at most 16 digits) goes to double exactly and is multiplied by 10^-k as a
// double: two roundings, so the product d lies within 2 double steps of m x 10^-k, where the
// division of QuickFloat lies within half a step. The same argument then holds with a wider
// margin: unless d lies within 3 steps of a point halfway between two floats, the decimal
// value, d and the long double nearest the decimal value round to the same float. Next to a
// halfway point the answer is left to SmdTextToReal.
bool smd_text::ReadPlainReal(std::string_view field, float& value) noexcept {
    if (field.empty()) return false;
    const char* p = field.data();
    const char* const end = p + field.size();
    const bool negative = *p == '-';
    p += (*p == '-' || *p == '+') ? 1 : 0;
    const unsigned digitMask = DigitMask(p);
    const int whole = std::countr_zero(~digitMask);
    int fraction = 0;
    const char* after = p + whole;
    if (whole < 16 && (p[whole] == '.' || p[whole] == ',')) {
        fraction = std::countr_zero(~(digitMask >> (whole + 1)));
        after = p + whole + 1 + fraction;
    }
    if (after != end || whole > 8 || fraction > 8 || whole + fraction == 0) return false;
    const std::uint64_t mantissa = DigitsValue(p, whole) * PowersOfTen[fraction] + DigitsValue(p + whole + 1, fraction);
    if (mantissa == 0) {
        value = negative ? -0.0f : 0.0f;
        return true;
    }
    const double d = static_cast<double>(mantissa) * NegativePowersOfTen[fraction];
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const auto dropped = static_cast<std::int64_t>(bits & ((std::uint64_t{1} << 29) - 1));
    const std::int64_t halfway = std::int64_t{1} << 28;
    if (dropped >= halfway - 3 && dropped <= halfway + 3) return false;
    const float magnitude = static_cast<float>(d);
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace kzmv
