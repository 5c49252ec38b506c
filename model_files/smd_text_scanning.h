#pragma once
// Pieces of the SMD text layer shared by its source files: the character classes, the block
// classifier that finds blanks and special characters 64 at a time, and the converters of
// plain numbers that read straight from the text. Not for use outside model_files/.
#include <cstdint>
#include <string_view>

namespace kzmv::smd_text {

// Characters with codes 1 to 32 separate fields; NUL never reaches the field splitter
// because it ends the text, and bytes above 127 are ordinary characters.
inline bool IsBlankChar(char c) noexcept {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

inline bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

struct TBlockMasks {
    std::uint64_t blank = 0;         // bit i: character i has a code from 1 to 32
    std::uint64_t commaOrQuote = 0;  // bit i: character i is "," or a double quote
};

// The classes of the 64 characters from `block` on; all 64 must be readable.
TBlockMasks ClassifyBlock(const char* block) noexcept;

// A field that is a plain decimal integer: an optional sign, then 1 to 9 digits. The 16 bytes
// from the field's start must be readable. Other fields give false; SmdTextToInteger then
// decides (a longer number, or the error naming the field).
bool ReadPlainInteger(std::string_view field, int& value) noexcept;

// A field that is a plain decimal real: an optional sign, at most 8 digits, at most one
// separator and at most 8 digits after it, nothing else. The 16 bytes from the field's start
// must be readable. Gives what SmdTextToReal gives, or false when it cannot tell quickly
// (other forms, or a value next to a point halfway between two floats).
bool ReadPlainReal(std::string_view field, float& value) noexcept;

}  // namespace kzmv::smd_text
