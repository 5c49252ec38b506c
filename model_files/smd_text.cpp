#include "model_files/smd_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/exceptions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kzmv {

namespace {

// Characters with codes 1 to 32 separate fields; NUL never reaches the field splitter
// because it ends the text, and bytes above 127 are ordinary characters.
bool IsBlankChar(char c) noexcept {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

struct BlockMasks {
    std::uint64_t blank = 0;         // bit i: character i has a code from 1 to 32
    std::uint64_t commaOrQuote = 0;  // bit i: character i is "," or a double quote
};

#if defined(__SSE2__)
BlockMasks ClassifyBlock(const char* block) noexcept {
    BlockMasks masks;
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i upToSpace = _mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes);
        const __m128i blank = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, zero), upToSpace);
        const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote));
        masks.blank |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(blank))) << (16 * part);
        masks.commaOrQuote |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(special)))
                              << (16 * part);
    }
    return masks;
}
#else
BlockMasks ClassifyBlock(const char* block) noexcept {
    BlockMasks masks;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (IsBlankChar(block[i])) masks.blank |= bit;
        if (block[i] == ',' || block[i] == '"') masks.commaOrQuote |= bit;
    }
    return masks;
}
#endif

// The first occurrence of c in [from, end), or end.
const char* FindOrEnd(const char* from, const char* end, char c) noexcept {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const char*>(found) : end;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Lines

void TSmdLineList::LoadFromStream(TStream& stream) {
    text_ = stream.ReadToEnd();
    SplitText();
}

void TSmdLineList::SetText(std::string_view text) {
    text_.assign(text);
    SplitText();
}

std::string_view TSmdLineList::operator[](int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return lines_[static_cast<std::size_t>(index)];
}

void TSmdLineList::SplitText() {
    lines_.clear();
    if (const void* nul = std::memchr(text_.data(), '\0', text_.size()); nul != nullptr)
        text_.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - text_.data()));

    // memchr finds each kind of break quickly; the nearer of the two ends the line.
    const char* p = text_.data();
    const char* const end = p + text_.size();
    const char* nextCr = FindOrEnd(p, end, '\r');
    const char* nextLf = FindOrEnd(p, end, '\n');
    while (p < end) {
        if (nextCr < p) nextCr = FindOrEnd(p, end, '\r');
        if (nextLf < p) nextLf = FindOrEnd(p, end, '\n');
        const char* lineEnd = std::min(nextCr, nextLf);
        lines_.emplace_back(p, static_cast<std::size_t>(lineEnd - p));
        if (lineEnd == end) break;  // a last line without a break
        p = lineEnd + 1;
        if (*lineEnd == '\r' && p < end && *p == '\n') ++p;
    }
}

// ---------------------------------------------------------------------------------------
// Fields
//
// The line is copied into the list's own buffer and split in place: fields are views into
// that copy, and a doubled quote inside a quoted field is collapsed by moving the rest of
// the field left, which never overtakes the reading position.
//
// - Blanks (codes 1 to 32) before the first field are skipped; a blank or empty line has no
//   fields.
// - A field that begins with a double quote runs to the next lone double quote; two double
//   quotes in a row stand for one. A quoted field without its closing quote takes the rest
//   of the line. Text right after a closing quote, with no separator between, starts the
//   next field ("\"ab\"cd" gives ab and cd).
// - Any other field runs up to the next blank or comma; a double quote inside it is an
//   ordinary character.
// - After a field, blanks, then at most one comma and the blanks after it, are skipped. A
//   comma right after another comma thus gives an empty field, and a comma that is the very
//   last character of the line gives an empty last field. A comma followed only by blanks
//   gives no further field.

void TSmdFieldList::Split(std::string_view line) {
    // The copy keeps the capacity of earlier, longer lines. Blank padding up to whole blocks
    // lets the block path read full blocks and closes the last field without a special case.
    line_.assign(line);
    line_.append(kBlockSize - line.size() % kBlockSize, ' ');
    fields_.clear();
    if (SplitPlainByBlocks(line.size())) return;
    fields_.clear();
    SplitGeneral(line.size());
}

void TSmdFieldList::SplitGeneral(std::size_t length) {
    char* p = line_.data();
    char* const end = p + length;
    const auto skipBlanks = [&] {
        while (p < end && IsBlankChar(*p)) ++p;
    };

    skipBlanks();
    while (p < end) {
        if (*p == '"') {
            char* const begin = ++p;
            char* out = begin;
            while (p < end) {
                if (*p == '"') {
                    if (p + 1 < end && p[1] == '"') {
                        *out++ = '"';
                        p += 2;
                        continue;
                    }
                    ++p;  // the closing quote
                    break;
                }
                *out++ = *p++;
            }
            fields_.emplace_back(begin, static_cast<std::size_t>(out - begin));
        } else {
            char* const begin = p;
            while (p < end && !IsBlankChar(*p) && *p != ',') ++p;
            fields_.emplace_back(begin, static_cast<std::size_t>(p - begin));
        }
        skipBlanks();
        if (p < end && *p == ',') {
            if (p + 1 == end) fields_.emplace_back();
            ++p;
            skipBlanks();
        }
    }
}

// Lines without commas and double quotes (every number line) have the simplest fields: the
// runs of non-blank characters. Their ends are found from bit masks of 64 characters at a
// time instead of a branch per character, which keeps the splitter out of mispredicted
// branches at every field boundary. Returns false, with fields_ in an unfinished state,
// when the line holds a comma or a double quote.
bool TSmdFieldList::SplitPlainByBlocks(std::size_t length) {
    const char* const text = line_.data();
    std::uint64_t previousNonBlank = 0;  // the last character of the block before
    std::size_t fieldStart = 0;
    for (std::size_t base = 0; base <= length; base += kBlockSize) {
        const BlockMasks masks = ClassifyBlock(text + base);
        if (masks.commaOrQuote != 0) return false;
        const std::uint64_t nonBlank = ~masks.blank;
        const std::uint64_t nonBlankBefore = (nonBlank << 1) | previousNonBlank;
        const std::uint64_t starts = nonBlank & ~nonBlankBefore;
        const std::uint64_t ends = masks.blank & nonBlankBefore;
        previousNonBlank = nonBlank >> 63;
        // Starts and ends alternate along the line.
        for (std::uint64_t events = starts | ends; events != 0; events &= events - 1) {
            const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(events));
            if ((starts >> (at - base)) & 1u)
                fieldStart = at;
            else
                fields_.emplace_back(text + fieldStart, at - fieldStart);
        }
    }
    return true;
}

std::string_view TSmdFieldList::operator[](int index) const {
    if (index < 0 || index >= Count()) ThrowListIndexError(index);
    return fields_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------------------
// Numbers

namespace {

// 10^k for k = 0..27: 5^27 still fits the 64-bit significand, so each is exact.
constexpr int kMaxExactPowerOfTen = 27;
constexpr std::array<long double, kMaxExactPowerOfTen + 1> kExactPowersOfTen = [] {
    std::array<long double, kMaxExactPowerOfTen + 1> powers{};
    long double power = 1.0L;
    for (auto& entry : powers) {
        entry = power;
        power *= 10.0L;
    }
    return powers;
}();

// Up to 19 significant digits always fit an unsigned 64-bit integer.
constexpr int kMaxExactDigits = 19;

// 10^k for k = 0..22 is exact in a double.
constexpr int kMaxExactDoublePowerOfTen = 22;
constexpr std::array<double, kMaxExactDoublePowerOfTen + 1> kExactDoublePowersOfTen = [] {
    std::array<double, kMaxExactDoublePowerOfTen + 1> powers{};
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
    if (mantissa > (std::uint64_t{1} << 53) || exponent < -kMaxExactDoublePowerOfTen ||
        exponent > kMaxExactDoublePowerOfTen)
        return false;
    const double d = exponent >= 0 ? static_cast<double>(mantissa) * kExactDoublePowersOfTen[exponent]
                                   : static_cast<double>(mantissa) / kExactDoublePowersOfTen[-exponent];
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

// The rare field with more significant digits or a large exponent: from_chars does the
// exact conversion (it ignores the locale). It wants "." as the separator and no "+" sign;
// a value beyond the range of long double reads as 0 like any other unreadable field.
long double ConvertLongField(std::string_view unsignedBody, bool negative) {
    std::string normal;
    normal.reserve(unsignedBody.size() + 1);
    if (negative) normal.push_back('-');
    for (const char c : unsignedBody) normal.push_back(c == ',' ? '.' : c);
    long double value = 0.0L;
    const auto [ptr, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error != std::errc() || ptr != normal.data() + normal.size()) return 0.0L;
    return value;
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
            } else if (significantDigits < kMaxExactDigits) {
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
    if (fitsMantissa && totalExponent >= -kMaxExactPowerOfTen && totalExponent <= kMaxExactPowerOfTen) {
        // Both operands are exact, so the one rounding of the product or quotient gives the
        // long double nearest to the decimal value.
        value = static_cast<long double>(mantissa);
        if (totalExponent >= 0)
            value *= kExactPowersOfTen[static_cast<std::size_t>(totalExponent)];
        else
            value /= kExactPowersOfTen[static_cast<std::size_t>(-totalExponent)];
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
// Writer lines

void TSmdTextBuilder::AddLine(std::string_view text) {
    text_.append(text);
    EndLine();
}

void TSmdTextBuilder::AddNodeLine(int nodeId, std::string_view name, int parentId) {
    AddPaddedInteger(nodeId);
    text_.append(" \"");
    text_.append(name);
    text_.append("\" ");
    AddPaddedInteger(parentId);
    EndLine();
}

void TSmdTextBuilder::AddTimeLine(int frame) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, frame);
    text_.append("time ");
    text_.append(digits, result.ptr);
    EndLine();
}

void TSmdTextBuilder::AddFrameEntryLine(int entry, std::span<const float, 6> values) {
    AddPaddedInteger(entry);
    for (const float value : values) {
        text_.push_back(' ');
        AddFixed(value, 6);
    }
    EndLine();
}

void TSmdTextBuilder::AddCornerLine(int nodeId, std::span<const float, 8> values) {
    AddPaddedInteger(nodeId);
    for (const float value : values) {
        text_.push_back(' ');
        AddFixed(value, 4);
    }
    EndLine();
}

// "%3d": at least three characters, blanks in front.
void TSmdTextBuilder::AddPaddedInteger(int value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<std::size_t>(result.ptr - digits);
    if (length < 3) text_.append(3 - length, ' ');
    text_.append(digits, length);
}

// "%.Nf" of a float: printf receives it as a double, so the float's exact value is what gets
// rounded. to_chars in fixed notation with a precision yields printf's digits under the "C"
// locale, including "-0.0000" for negative zero and for small negative values.
void TSmdTextBuilder::AddFixed(float value, int decimals) {
    char digits[64];  // the largest float has 39 integer digits
    const auto result =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::fixed, decimals);
    text_.append(digits, result.ptr);
}

void TSmdTextBuilder::EndLine() { text_.append("\r\n"); }

}  // namespace kzmv
