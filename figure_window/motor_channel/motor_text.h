#pragma once
// Motor commands as text, one "MOTOR SETTING" pair a line: what `kzmv507-motor -` reads, what
// `kzmv507-motor --get` prints and what the panel's pose files hold. Blank lines and text after
// '#' are nothing; numbers are decimal or 0x hexadecimal.
#include <cstdint>
#include <string_view>

namespace kzmv {

// A whole number in decimal or 0x hexadecimal with an optional sign, within 32 bits.
bool ParseWholeNumber(std::string_view text, std::int32_t& value);

enum class TCommandLine { clPair, clNothing, clBad };
// Reads one line: a pair (motor and setting set), nothing, or not a pair.
TCommandLine ParseCommandLine(std::string_view line, std::int32_t& motor, std::int32_t& setting);

}  // namespace kzmv
