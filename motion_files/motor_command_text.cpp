/*
 * Reads and writes lines of motor and setting pairs, from a single string or from a stream one
 * line at a time. SplitWords drops the '#' comment and cuts the line into words with their
 * columns; ParseMotorCommandWords reads the words two at a time through ParseWholeNumber and
 * undoes its own appends on any fault. TCommandTextReader feeds it one bounded line at a time,
 * reusing its line and word buffers, and adds the line number to each fault. The words are views
 * into the line, so they are valid only while that text lives.
 */
#include "motion_files/motor_command_text.h"

#include <charconv>
#include <limits>

namespace kzmv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string QuoteWord(std::string_view word) {
    constexpr std::size_t Longest = 40;
    constexpr char Digits[] = "0123456789abcdef";
    std::string text = "'";
    for (const char c : word.substr(0, Longest)) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL become \xNN (a tab gives \x09); bytes from 0x80 up pass
        // unchanged.
        if (byte < 0x20 || byte == 0x7f) {
            text += "\\x";
            text += Digits[byte >> 4];
            text += Digits[byte & 15];
        } else {
            text += c;
        }
    }
    // A 50-byte word keeps its first 40 bytes and ends in ...'.
    return text + (word.size() > Longest ? "...'" : "'");
}

EMotorCommandText::EMotorCommandText(int column, const std::string& what)
    : Exception("column " + std::to_string(column) + ": " + what), column_(column), what_(what) {}

bool ParseWholeNumber(std::string_view text, std::int32_t& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The size test leaves a bare "0x" to the decimal read, where the trailing 'x' fails it.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    // from_chars takes a minus of its own: one sign only, and before the 0x.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    std::uint64_t magnitude = 0;
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
    if (error != std::errc() || rest != text.data() + text.size()) return false;
    constexpr auto Largest = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // A minus allows one more: "-2147483648" passes, "2147483648" fails; values beyond 64 bits
    // already failed in from_chars.
    if (magnitude > Largest + (negative ? 1 : 0)) return false;
    // The unsigned subtraction wraps, and converting back gives the negative value: magnitude 16
    // from "-0x10" gives -16.
    value = negative ? static_cast<std::int32_t>(0 - magnitude) : static_cast<std::int32_t>(magnitude);
    return true;
}

// With no '#', find gives npos and substr keeps the whole line.
std::string_view WithoutComment(std::string_view line) { return line.substr(0, line.find('#')); }

void SplitWords(std::string_view line, std::vector<TTextWord>& words, int firstColumn) {
    words.clear();
    line = WithoutComment(line);
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        // Columns are byte offsets plus firstColumn: in "  2 200", "2" gets column 3 and "200"
        // gets column 5.
        if (i > start) words.push_back({line.substr(start, i - start), firstColumn + static_cast<int>(start)});
    }
}

void ParseMotorCommandWords(const std::vector<TTextWord>& words, std::vector<TMotorSetting>& settings) {
    // Pairs from earlier lines stay; the resize drops only this call's pairs, including good ones
    // before the faulty word.
    const std::size_t before = settings.size();
    for (std::size_t i = 0; i < words.size(); i += 2) {
        TMotorSetting pair;
        if (!ParseWholeNumber(words[i].Text, pair.Motor)) {
            settings.resize(before);
            throw EMotorCommandText(words[i].Column, "expected a motor number, got " + QuoteWord(words[i].Text));
        }
        // An odd word count leaves the last motor without its setting.
        if (i + 1 == words.size()) {
            settings.resize(before);
            throw EMotorCommandText(words[i].Column,
                                    "motor " + std::to_string(pair.Motor) + " has no setting after it");
        }
        if (!ParseWholeNumber(words[i + 1].Text, pair.Setting)) {
            settings.resize(before);
            throw EMotorCommandText(words[i + 1].Column, "expected a setting, got " + QuoteWord(words[i + 1].Text));
        }
        settings.push_back(pair);
    }
}

void ParseMotorCommandLine(std::string_view line, std::vector<TMotorSetting>& settings, std::vector<TTextWord>& words) {
    SplitWords(line, words);
    ParseMotorCommandWords(words, settings);
}

std::vector<TMotorSetting> ParseMotorCommandLine(std::string_view line) {
    std::vector<TMotorSetting> settings;
    std::vector<TTextWord> words;
    ParseMotorCommandLine(line, settings, words);
    return settings;
}

std::string FormatMotorCommandLine(const std::vector<TMotorSetting>& settings) {
    std::string line;
    for (const TMotorSetting& s : settings) {
        if (!line.empty()) line += ' ';
        line += std::to_string(s.Motor) + ' ' + std::to_string(s.Setting);
    }
    return line;
}

bool TCommandTextReader::ReadLine() {
    text_.clear();
    std::streambuf& buffer = *input_.rdbuf();
    try {
        for (;;) {
            const int c = buffer.sbumpc();
            // A last line without '\n' counts only if it holds bytes, so input ending in '\n'
            // gives no extra empty line.
            if (c == std::char_traits<char>::eof()) return !text_.empty();
            if (c == '\n') return true;
            // The test comes before the append, so exactly 4096 bytes pass and the 4097th throws.
            if (text_.size() == LongestCommandLine)
                throw ECommandInput("line " + std::to_string(line_ + 1) + ": longer than " +
                                    std::to_string(LongestCommandLine) + " bytes");
            text_ += static_cast<char>(c);
        }
    } catch (const std::ios_base::failure& error) {
        throw ECommandInput("line " + std::to_string(line_ + 1) + ": the input could not be read (" +
                            error.code().message() + ")");
    }
}

bool TCommandTextReader::Next(std::vector<TMotorSetting>& pairs) {
    pairs.clear();
    while (ReadLine()) {
        // Blank and comment lines are counted too, so the numbers match the input's lines.
        ++line_;
        try {
            ParseMotorCommandLine(text_, pairs, words_);
        } catch (const EMotorCommandText& fault) {
            throw ECommandInput("line " + std::to_string(line_) + ", " + fault.Message());
        }
        // A line that gives no pairs (blank or comment only) is passed over.
        if (!pairs.empty()) return true;
    }
    return false;
}

// in_avail counts only bytes the stream buffer already holds, so this never waits for input.
bool TCommandTextReader::MoreWaiting() const { return input_.rdbuf()->in_avail() > 0; }

}  // namespace kzmv
