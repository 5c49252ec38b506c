#pragma once
// The text form of motor commands, as people and programs type them: a line of
// "MOTOR SETTING" pairs, several pairs to a line, numbers in decimal or 0x hexadecimal with an
// optional sign, blanks (spaces, tabs, a carriage return) between them and a comment from '#'
// to the end of the line. One parser for every reader of that text: kzmv507-motor's standard
// input, the network bridge and the keys of a motion file.
//
//   "2 200 11 0   # two commands"   ->  {2, 200}, {11, 0}
//   "0x10 127"                      ->  {16, 127}
//   "# a comment", "", "   "        ->  nothing
//
// Motor and setting are taken as 32-bit values, as the window message carries them: the range
// a motor or a setting must have is the reader's business (the window ignores motors it does
// not know; a motion file allows only motors 0..25 and settings 0..255).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"

namespace kzmv {

struct TMotorSetting {
    std::int32_t Motor = 0;
    std::int32_t Setting = 0;
    bool operator==(const TMotorSetting&) const = default;
};

// A fault in a line of motor command text. Column() counts bytes from 1 and points at the start
// of the word at fault; the message begins with "column N: ".
class EMotorCommandText : public Exception {
public:
    EMotorCommandText(int column, const std::string& what);
    const char* ClassName() const noexcept override { return "EMotorCommandText"; }
    int Column() const noexcept { return column_; }
    // The message without its "column N: " lead, for a reader that names the place its own way.
    const std::string& What() const noexcept { return what_; }

private:
    int column_;
    std::string what_;
};

// Reads a whole number in decimal or 0x hexadecimal with an optional sign, within the 32-bit
// signed range; false for anything else (an empty word, a fraction, trailing letters).
bool ParseWholeNumber(std::string_view text, std::int32_t& value);

// A word as messages quote it: in single quotes, cut after 40 bytes, control bytes written as
// \xNN, since a message goes back over the network and into a terminal.
std::string QuoteWord(std::string_view word);

// The part of a line before its comment.
std::string_view WithoutComment(std::string_view line);

// One word of a line: its text and its column (from 1).
struct TTextWord {
    std::string_view Text;
    int Column = 0;
};

// Splits at blanks (space, tab, carriage return, vertical tab, form feed) into `words`
// (cleared first), after dropping the comment. Columns count from `firstColumn`.
void SplitWords(std::string_view line, std::vector<TTextWord>& words, int firstColumn = 1);

// The pairs of one line, appended to `settings`; throws EMotorCommandText for a word that is
// not a whole number or a motor without a setting, and then appends nothing. Keeps no state,
// allocates only when `settings` or `words` must grow, so a reader of many lines reuses both.
void ParseMotorCommandWords(const std::vector<TTextWord>& words, std::vector<TMotorSetting>& settings);
void ParseMotorCommandLine(std::string_view line, std::vector<TMotorSetting>& settings, std::vector<TTextWord>& words);
std::vector<TMotorSetting> ParseMotorCommandLine(std::string_view line);

// "2 200 11 0": the pairs as one line of the text above, which the parser reads back.
std::string FormatMotorCommandLine(const std::vector<TMotorSetting>& settings);

}  // namespace kzmv
