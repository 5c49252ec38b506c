#pragma once
// Pieces of the SMD text layer shared by its source files: the character classes and the block
// classifier that finds blanks and special characters 64 at a time. Not for use outside
// model_files/.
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

}  // namespace kzmv::smd_text
