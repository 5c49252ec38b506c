/*
 * Splits one command line into words and reads each as a 32-bit whole number. ParseCommandLine
 * cuts the line at '#', takes words with NextWord and hands the first two to ParseWholeNumber; a
 * third word or a number that fails makes the line bad, and only a good pair is written to the
 * outputs.
 */
#include "figure_window/motor_channel/motor_text.h"

#include <charconv>
#include <limits>

namespace kzmv {

namespace {

// '\n' is not among these, so a line still ending in it leaves '\n' inside its last word, which
// then fails to parse.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next word of `text`, which loses it and the spaces before it.
std::string_view NextWord(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    std::size_t length = 0;
    while (length < text.size() && !IsSpace(text[length])) ++length;
    const std::string_view word = text.substr(0, length);
    text.remove_prefix(length);
    return word;
}

}  // namespace

bool ParseWholeNumber(std::string_view text, std::int32_t& value) {
    bool negative = false;
    // The sign is taken before any 0x prefix, so "-0x10" reads as -16.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The size test needs a digit after the prefix: "0x" alone stays decimal and then fails at the
    // 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    // from_chars would take a second sign.
    if (text.empty() || text.front() == '-' || text.front() == '+') return false;
    // A 64-bit magnitude holds 2147483648 before the sign is applied, so "-2147483648" gives the
    // 32-bit minimum while "2147483648" fails the range check.
    long long magnitude = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
    // The whole word must be used: "12abc" stops at 'a' and is rejected.
    if (error != std::errc() || rest != text.data() + text.size()) return false;
    const long long number = negative ? -magnitude : magnitude;
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

TCommandLine ParseCommandLine(std::string_view line, std::int32_t& motor, std::int32_t& setting) {
    line = line.substr(0, line.find('#'));
    const std::string_view motorText = NextWord(line);
    // Blank and comment-only lines come here and leave motor and setting unchanged.
    if (motorText.empty()) return TCommandLine::clNothing;
    const std::string_view settingText = NextWord(line);
    // A line such as "5" alone passes this test with an empty setting word, which ParseWholeNumber
    // then rejects.
    if (!NextWord(line).empty()) return TCommandLine::clBad;
    std::int32_t m = 0, s = 0;
    if (!ParseWholeNumber(motorText, m) || !ParseWholeNumber(settingText, s)) return TCommandLine::clBad;
    motor = m;
    setting = s;
    return TCommandLine::clPair;
}

}  // namespace kzmv
