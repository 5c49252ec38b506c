// Locale-free number formatting with the results of printf's "%3d" and "%.Nf"
// in the C locale, whatever locale the process runs in.
#pragma once

#include <array>
#include <charconv>
#include <string>

namespace figure {

// "%.Nf": fixed notation, correctly rounded, "." as the separator.
inline std::string fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    return std::string(buffer.data(), result.ptr);
}

// "%3d": right-aligned in at least three characters.
inline std::string padded(int value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), ' ');
    return digits;
}

}  // namespace figure
