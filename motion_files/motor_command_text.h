#pragma once
// The text form of motor commands, as people and programs type them: a line of
// "MOTOR SETTING" pairs, several pairs to a line, numbers in decimal or 0x hexadecimal with an
// optional sign, blanks (spaces, tabs, a carriage return) between them and a comment from '#'
// to the end of the line. One parser for every reader of that text: kzmv507-motor's standard
// input, kzmv507-render's commands, the network bridge, pose files and the keys of a motion
// file.
//
//   "2 200 11 0   # two commands"   ->  {2, 200}, {11, 0}
//   "0x10 127"                      ->  {16, 127}
//   "# a comment", "", "   "        ->  nothing
//
// Motor and setting are taken as 32-bit values, as the window message carries them: the range
// a motor or a setting must have is the reader's business (the window ignores motors it does
// not know; a motion file allows only motors 0..25 and settings 0..255).
#include <cstdint>
#include <istream>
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

// The longest line of command text any reader takes, in bytes without its '\n'.
inline constexpr std::size_t LongestCommandLine = 4096;

// A fault in a stream of command text: a line that does not parse ("line 2, column 7: motor 9
// has no setting after it"), one longer than LongestCommandLine ("line 3: longer than 4096
// bytes"), or input that could not be read.
class ECommandInput : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "ECommandInput"; }
};

// Reads command text from a stream a line at a time, as every tool reads it (kzmv507-motor -,
// kzmv507-render, pose files): a line may hold any number of pairs, blank and comment lines
// are passed over, a last line without its '\n' counts. Lines are bounded, so endless input
// without a line break (/dev/zero) is an error at once rather than memory without end, and a
// failed read is an error, never taken for the end of the input.
class TCommandTextReader {
public:
    explicit TCommandTextReader(std::istream& input) : input_(input) {}

    // The pairs of the next line that holds any, in `pairs` (cleared first); false at the end.
    // Throws ECommandInput; the lines before the faulty one have been handed out.
    bool Next(std::vector<TMotorSetting>& pairs);
    // The number of the line last read, from 1.
    int Line() const { return line_; }
    // Whether more input is waiting, already read from the system: a caller that sends lines
    // as they come sends those together.
    bool MoreWaiting() const;

private:
    std::istream& input_;
    int line_ = 0;
    std::string text_;
    std::vector<TTextWord> words_;

    bool ReadLine();
};

}  // namespace kzmv
