#include "motion_files/motion_format.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace kzmv {

namespace {

// Reads the lines of a motion text in order, keeping what a later line is checked against.
class TMotionReader {
public:
    TMotion Read(std::string_view text, bool keysRequired) {
        int lineNumber = 0;
        while (!text.empty() || lineNumber == 0) {
            const std::size_t end = text.find('\n');
            ++lineNumber;
            ReadLine(text.substr(0, end), lineNumber);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
        if (keysRequired && motion_.Keys.empty())
            throw EMotionFile(lineNumber, 1, "no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]");
        return std::move(motion_);
    }

private:
    TMotion motion_;
    bool rateGiven_ = false;
    bool loopGiven_ = false;
    std::vector<TTextWord> words_;

    [[noreturn]] static void Fail(int line, const TTextWord& word, const std::string& what) {
        throw EMotionFile(line, word.Column, what);
    }

    void ReadLine(std::string_view text, int line) {
        SplitWords(text, words_);
        if (words_.empty()) return;
        const std::string_view first = words_[0].Text;
        if (first == "rate" || first == "loop") {
            ReadSetting(line);
            return;
        }
        ReadKey(line);
    }

    void ReadSetting(int line) {
        const TTextWord& name = words_[0];
        const bool rate = name.Text == "rate";
        if (!motion_.Keys.empty()) Fail(line, name, QuoteWord(name.Text) + " must come before the first key");
        if (rate ? rateGiven_ : loopGiven_) Fail(line, name, QuoteWord(name.Text) + " is given twice");
        const std::string wanted = rate ? "'rate' wants a number of steps per second from 1 to 1000"
                                        : "'loop' wants a number of passes from 1 to 1000000, or 'forever'";
        if (words_.size() < 2) Fail(line, name, wanted);
        if (words_.size() > 2) Fail(line, words_[2], "unexpected " + QuoteWord(words_[2].Text) + " after the value");
        const TTextWord& value = words_[1];
        std::int32_t number = 0;
        if (!rate && value.Text == "forever") {
            number = PlayForever;
        } else if (!ParseWholeNumber(value.Text, number) || number < 1 ||
                   number > (rate ? HighestStepRate : MostPasses)) {
            Fail(line, value, wanted + ", got " + QuoteWord(value.Text));
        }
        (rate ? motion_.StepRate : motion_.Passes) = number;
        (rate ? rateGiven_ : loopGiven_) = true;
    }

    void ReadKey(int line) {
        const TTextWord& time = words_[0];
        TMotionKey key;
        key.Line = line;
        if (!ParseWholeNumber(time.Text, key.TimeMs))
            Fail(line, time,
                 "expected a key (TIME_MS MOTOR SETTING ...), 'rate' or 'loop', got " + QuoteWord(time.Text));
        if (key.TimeMs < 0 || key.TimeMs > LatestKeyTime)
            Fail(line, time, "time " + std::to_string(key.TimeMs) + " is outside 0.." + std::to_string(LatestKeyTime));
        if (!motion_.Keys.empty() && key.TimeMs <= motion_.Keys.back().TimeMs)
            Fail(line, time,
                 "time " + std::to_string(key.TimeMs) + " is not after the previous key's " +
                     std::to_string(motion_.Keys.back().TimeMs));
        const std::vector<TTextWord> pairs(words_.begin() + 1, words_.end());
        try {
            ParseMotorCommandWords(pairs, key.Settings);
        } catch (const EMotorCommandText& e) {
            throw EMotionFile(line, e.Column(), e.What());
        }
        std::array<bool, MotionMotors> named{};
        for (std::size_t i = 0; i < key.Settings.size(); ++i) {
            const TMotorSetting& s = key.Settings[i];
            const TTextWord& motorWord = pairs[2 * i];
            if (s.Motor < 0 || s.Motor >= MotionMotors)
                Fail(line, motorWord, "motor " + std::to_string(s.Motor) + " is outside 0..25");
            if (s.Setting < LowestSetting || s.Setting > HighestSetting)
                Fail(line, pairs[2 * i + 1],
                     "setting " + std::to_string(s.Setting) + " of motor " + std::to_string(s.Motor) +
                         " is outside 0..255");
            if (named[std::size_t(s.Motor)])
                Fail(line, motorWord, "motor " + std::to_string(s.Motor) + " is named twice in this key");
            named[std::size_t(s.Motor)] = true;
        }
        motion_.Keys.push_back(std::move(key));
    }
};

}  // namespace

EMotionFile::EMotionFile(int line, int column, const std::string& what)
    : Exception("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
      line_(line),
      column_(column) {}

TMotion ParseMotion(std::string_view text) { return TMotionReader().Read(text, true); }

TMotion ParseMotionStart(std::string_view text) { return TMotionReader().Read(text, false); }

namespace {

// "Cannot open file NAME: it is a folder": the reason, which the system's words give but for a
// folder (which opens as a file here and then fails to read).
[[noreturn]] void CannotOpen(const std::filesystem::path& file, int error) {
    std::error_code status;
    const std::string reason =
        std::filesystem::is_directory(file, status) ? "it is a folder" : std::generic_category().message(error);
    throw EFOpenError("Cannot open file " + file.string() + ": " + reason);
}

}  // namespace

TMotion ReadMotionFile(const std::filesystem::path& file) {
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in || std::filesystem::is_directory(file)) CannotOpen(file, errno);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > LargestMotionFile)
        throw EMotionFile(1, 1, "the file is larger than " + std::to_string(LargestMotionFile >> 20) + " MiB");
    std::string text;
    std::array<char, 65536> buffer;
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // A special file (a pipe, a device) has no size to check beforehand.
        if (text.size() > LargestMotionFile)
            throw EMotionFile(1, 1, "the file is larger than " + std::to_string(LargestMotionFile >> 20) + " MiB");
    }
    if (in.bad()) CannotOpen(file, EIO);
    return ParseMotion(text);
}

std::string FormatMotion(const TMotion& motion, const std::vector<std::string>& comment) {
    std::ostringstream out;
    for (std::string line : comment) {
        // A line break inside a comment line would start a line that is not a comment.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        out << "#" << (line.empty() ? "" : " ") << line << "\n";
    }
    if (motion.StepRate != DefaultStepRate) out << "rate " << motion.StepRate << "\n";
    if (motion.Passes == PlayForever) out << "loop forever\n";
    if (motion.Passes != PlayForever && motion.Passes != 1) out << "loop " << motion.Passes << "\n";
    for (const TMotionKey& key : motion.Keys) {
        std::string time = std::to_string(key.TimeMs);
        out << time;
        if (!key.Settings.empty()) out << std::string(time.size() < 8 ? 8 - time.size() : 1, ' ');
        out << FormatMotorCommandLine(key.Settings) << "\n";
    }
    return out.str();
}

}  // namespace kzmv
