// The commonest line of a model text, a corner in the one-bone form, read straight from the
// text: its fields found from bit masks of the whole line, its numbers converted without a
// branch that depends on their digits, so that the eight reals of a line overlap in the
// processor instead of waiting on each other.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "model_files/smd_text.h"
#include "model_files/smd_text_scanning.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kzmv {

using smd_text::IsBlankChar;

namespace {

static_assert(std::endian::native == std::endian::little, "digits are gathered little-endian");

// The longest line read here, its characters and the one after them in four words of bits;
// longer ones are split the general way.
constexpr std::size_t MaxLineLength = 255;
constexpr std::size_t MaskWords = 4;
constexpr std::size_t MinFields = 9, MaxFields = 11;

// The position of the lowest set bit; `bits` must not be 0 (no test for it in the hot loops).
int LowestBit(std::uint64_t bits) noexcept { return __builtin_ctzll(bits); }
int LowestBit(unsigned bits) noexcept { return __builtin_ctz(bits); }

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
        if (smd_text::IsDigit(p[k])) mask |= 1u << k;
    return mask;
#endif
}

// The number written by the `count` digits (1 to 8) in the low bytes of `x`, converted side by
// side: the digits move to the top of the word, behind as many leading zeros as it takes, and
// neighbours are combined by 10, 100 and 10000. The bytes after the digits do not matter.
std::uint64_t DigitsValue(std::uint64_t x, int count) noexcept {
    x = (x & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - count));
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    return (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
}

std::uint64_t EightBytes(const char* p) noexcept {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// LowBytes[k]: the k low bytes of a word.
constexpr std::array<std::uint64_t, 9> LowBytes = [] {
    std::array<std::uint64_t, 9> masks{};
    for (int k = 0; k < 8; ++k) masks[std::size_t(k)] = (std::uint64_t{1} << (8 * k)) - 1;
    masks[8] = ~std::uint64_t{0};
    return masks;
}();

// 10^-k rounded to double: not exact, see ReadPlainReal.
constexpr std::array<double, 8> NegativePowersOfTen = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7};

// Whether the character at `at` ends a field: a blank, or the line's end.
bool EndsField(const char* at, const char* lineEnd) noexcept { return at == lineEnd || IsBlankChar(*at); }

// A field from `p` on that is a plain integer: an optional sign, 1 to 8 digits, then the field's
// end. The 17 bytes from `p` on must be readable. Other fields give false.
bool ReadPlainInteger(const char* p, const char* lineEnd, int& value) noexcept {
    const bool negative = *p == '-';
    const char* const body = p + ((*p == '-' || *p == '+') ? 1 : 0);
    const int digits = LowestBit(~DigitMask(body));
    if (digits == 0 || digits > 8 || !EndsField(body + digits, lineEnd)) return false;
    const auto magnitude = static_cast<int>(DigitsValue(EightBytes(body), digits));
    value = negative ? -magnitude : magnitude;
    return true;
}

// A field from `p` on that is a short plain real: an optional sign, then at most 8 characters
// of digits with at most one separator among them, then the field's end. The 17 bytes from `p`
// on must be readable. Gives what SmdTextToReal gives, or false when it cannot tell quickly
// (other forms, or a value next to a point halfway between two floats).
//
// The mantissa m (at most 8 digits) goes to double exactly and is multiplied by 10^-k as a
// double: two roundings, so the product d lies within 2 double steps of m x 10^-k. Unless d lies
// within 3 steps of a point halfway between two floats, the decimal value, d and the long double
// nearest the decimal value (what SmdTextToReal rounds from) all round to the same float.
bool ReadPlainReal(const char* p, const char* lineEnd, float& value) noexcept {
    const bool negative = *p == '-';
    const char* const body = p + ((*p == '-' || *p == '+') ? 1 : 0);
    const unsigned digitMask = DigitMask(body);
    const int whole = LowestBit(~digitMask);
    // A comma would have kept the line from this way: only "." can separate here.
    const int separator = body[whole] == '.' ? 1 : 0;
    const int fraction = separator != 0 ? LowestBit(~(digitMask >> (whole + 1))) : 0;
    const int length = whole + separator + fraction;
    if (length > 8 || whole + fraction == 0 || !EndsField(body + length, lineEnd)) return false;
    // The separator taken out: the digits before it move up one byte, over it.
    const std::uint64_t x = EightBytes(body);
    const std::uint64_t digits =
        ((x & LowBytes[std::size_t(whole)]) << (8 * separator)) | (x & ~LowBytes[std::size_t(whole + separator)]);
    const double d = static_cast<double>(DigitsValue(digits, length)) * NegativePowersOfTen[std::size_t(fraction)];
    // The 29 low significand bits are what a float drops; 2^28 there is a halfway point.
    const std::uint64_t dropped = std::bit_cast<std::uint64_t>(d) & ((std::uint64_t{1} << 29) - 1);
    if (dropped - ((std::uint64_t{1} << 28) - 3) <= 6) return false;
    // Zero keeps its sign: "-0.0000" reads as negative zero.
    value = std::bit_cast<float>(std::bit_cast<std::uint32_t>(static_cast<float>(d)) |
                                 (static_cast<std::uint32_t>(negative) << 31));
    return true;
}

// The field from `p` on, up to the next blank or the line's end.
std::string_view FieldAt(const char* p, const char* lineEnd) noexcept {
    const char* end = p;
    while (end < lineEnd && !IsBlankChar(*end)) ++end;
    return {p, static_cast<std::size_t>(end - p)};
}

// Bit i of word i / 64: character i of the line starts a field. False when the line holds a
// comma or a double quote (its fields follow other rules). Everything from the line's end on
// counts as blank; the 16 bytes after it must be readable.
bool FieldStarts(const char* text, std::size_t length, std::array<std::uint64_t, MaskWords>& starts) noexcept {
    std::array<std::uint64_t, MaskWords> nonBlank{};
    std::uint64_t special = 0;
    for (std::size_t base = 0; base <= length; base += 16) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
        const __m128i upToSpace = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(' ')), bytes);
        const __m128i isBlank = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), upToSpace);
        const __m128i isSpecial =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')));
        std::uint64_t nonBlankBits = 0xFFFFu & ~static_cast<unsigned>(_mm_movemask_epi8(isBlank));
        std::uint64_t specialBits = static_cast<unsigned>(_mm_movemask_epi8(isSpecial));
#else
        std::uint64_t nonBlankBits = 0, specialBits = 0;
        for (std::size_t k = 0; k < 16; ++k) {
            nonBlankBits |= std::uint64_t{!IsBlankChar(text[base + k])} << k;
            specialBits |= std::uint64_t{text[base + k] == ',' || text[base + k] == '"'} << k;
        }
#endif
        if (length - base < 16) {
            const std::uint64_t inLine = ~(~std::uint64_t{0} << (length - base));
            nonBlankBits &= inLine;
            specialBits &= inLine;
        }
        nonBlank[base / 64] |= nonBlankBits << (base % 64);
        special |= specialBits;
    }
    // A field starts where a non-blank follows a blank; the line starts after one.
    std::uint64_t previousNonBlank = 0;
    for (std::size_t w = 0; w < MaskWords; ++w) {
        starts[w] = nonBlank[w] & ~(nonBlank[w] << 1 | previousNonBlank);
        previousNonBlank = nonBlank[w] >> 63;
    }
    return special == 0;
}

}  // namespace

bool ReadPlainCorner(std::string_view line, const char* bytesEnd, TSmdCorner& corner) {
    const char* const text = line.data();
    const std::size_t length = line.size();
    if (bytesEnd - (text + length) < std::ptrdiff_t(SmdCornerSlack) || length > MaxLineLength) return false;
    const char* const lineEnd = text + length;
    std::array<std::uint64_t, MaskWords> starts;
    if (!FieldStarts(text, length, starts)) return false;

    // Where the fields start, all taken before any is read: the numbers do not wait on each
    // other's lengths. One more than the most a corner has is enough to tell it has too many.
    std::array<const char*, MaxFields + 1> at;
    std::size_t found = 0;
    for (std::size_t w = 0; w < MaskWords; ++w)
        for (std::uint64_t bits = starts[w]; bits != 0 && found <= MaxFields; bits &= bits - 1)
            at[found++] = text + 64 * w + LowestBit(bits);
    if (found < MinFields || found > MaxFields) return false;

    if (!ReadPlainInteger(at[0], lineEnd, corner.Bone)) return false;
    for (std::size_t f = 1; f < MinFields; ++f)
        if (!ReadPlainReal(at[f], lineEnd, corner.Values[f - 1]))
            corner.Values[f - 1] = SmdTextToReal(FieldAt(at[f], lineEnd));
    return true;
}

}  // namespace kzmv
