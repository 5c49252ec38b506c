/*
 * Reads and writes the motion text format. TMotionReader goes through the text line by line and
 * dispatches on the first word: `rate`/`loop`, `ease`, `pose`, `poses` or, for anything else, a
 * key. Each line fills the TMotion it was given and, when a list is passed, records the line's
 * kind for the editor. A `poses` line runs a second reader in pose-file mode over a file that must
 * lie inside the motion's folder, adding to the same motion. The reader enforces an order:
 * `rate`/`loop` come before the first key, poses are defined before a key names them, `ease`
 * applies to the keys below it, and key times rise strictly. ReadMotionText loads a file under a
 * size cap, and FormatMotion writes a motion back in a plain layout.
 */
#include "motion_files/motion_format.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace kzmv {

namespace {

// Position i names Eases[i]. EaseName indexes by the enum value and ParseEaseName maps back by
// position, so both depend on this order.
constexpr std::array<std::string_view, 4> EaseNames = {"linear", "in", "out", "in-out"};

// ASCII only: 1 to LongestPoseName characters, starting with a letter. For example "arm-up_2"
// passes and "2up" fails.
bool IsPoseName(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (name.empty() || name.size() > LongestPoseName || !letter(name[0])) return false;
    return std::all_of(name.begin(), name.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '_'; });
}

// The file a `poses NAME` line reads: NAME below `folder`. Refused, with the reason in
// `problem`, when it is absolute or leads out of the folder (by "..", or a link that points
// elsewhere): a motion passed around must not make its player read other files.
std::optional<std::filesystem::path> PoseFileIn(const std::filesystem::path& folder, std::string_view name,
                                                std::string& problem) {
    std::string relative(name);
    // Turns "sub\arms.txt" into "sub/arms.txt".
    std::replace(relative.begin(), relative.end(), '\\', '/');  // either system's separator
    // Catches "C:..." also where the path type has no root names.
    const bool driveLetter = relative.size() >= 2 && relative[1] == ':';
    const std::filesystem::path path(relative);
    if (relative[0] == '/' || driveLetter || path.has_root_name()) {
        problem = "'poses' reads a file in the motion's own folder, not " + QuoteWord(name);
        return std::nullopt;
    }
    // Any ".." part is refused, even one that would end up inside the folder, such as "a/../b".
    const bool climbs = std::any_of(path.begin(), path.end(), [](const auto& part) { return part == ".."; });
    std::error_code error;
    // weakly_canonical resolves links along the existing part of the path, so a link leading
    // outside makes `inside` begin with "..".
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    const std::filesystem::path file = std::filesystem::weakly_canonical(folder / path, error);
    const std::filesystem::path inside = file.lexically_relative(base);
    // `inside` is empty when the two paths cannot be related, for example with different roots.
    if (climbs || error || inside.empty() || *inside.begin() == "..") {
        problem = "'poses' reads a file in the motion's own folder: " + QuoteWord(name) + " leads out of it";
        return std::nullopt;
    }
    return folder / path;
}

// Reads the lines of a motion text in order, keeping what a later line is checked against. A
// pose file is read by a reader of its own that takes `pose` lines only.
class TMotionReader {
public:
    // PoseFileText takes only `pose` lines, so a pose file cannot itself read further pose files.
    enum TMode { MotionText, PoseFileText };

    // The reader fills `motion`, which the caller owns. When `lines` is null, it records no
    // per-line kinds.
    TMotionReader(TMode mode, const TPoseFolder& poseFolder, TMotion& motion, std::vector<TMotionLine>* lines)
        : mode_(mode), poseFolder_(poseFolder), motion_(motion), lines_(lines) {}

    // The loop runs at least once, so an empty text is one line; a final '\n' adds no empty line
    // ("a\nb\n" is 2 lines). Each line's entry is made before ReadLine, so Described() points at
    // it, and a line with no words keeps the default entry.
    void Read(std::string_view text) {
        int lineNumber = 0;
        while (!text.empty() || lineNumber == 0) {
            const std::size_t end = text.find('\n');
            ++lineNumber;
            if (lines_ != nullptr) lines_->emplace_back();
            ReadLine(text.substr(0, end), lineNumber);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        }
        lastLine_ = lineNumber;
    }
    int LastLine() const { return lastLine_; }

private:
    TMode mode_;
    const TPoseFolder& poseFolder_;
    TMotion& motion_;
    std::vector<TMotionLine>* lines_;
    bool rateGiven_ = false;
    bool loopGiven_ = false;
    TEase ease_ = TEase::Linear;
    std::vector<TTextWord> words_;
    int lastLine_ = 0;

    [[noreturn]] static void Fail(int line, const TTextWord& word, const std::string& what) {
        throw EMotionFile(line, word.Column, what);
    }
    // The entry for the current line, or null when line kinds are not being recorded.
    TMotionLine* Described() { return lines_ != nullptr ? &lines_->back() : nullptr; }

    void ReadLine(std::string_view text, int line) {
        SplitWords(text, words_);
        if (words_.empty()) return;
        const std::string_view first = words_[0].Text;
        if (mode_ == PoseFileText) {
            if (first != "pose")
                Fail(line, words_[0], "expected 'pose NAME MOTOR SETTING ...', got " + QuoteWord(first));
            return ReadPose(line);
        }
        // Any first word that is not a keyword is read as a key, so an unknown word gets ReadKey's
        // "expected a key ..." message.
        if (first == "rate" || first == "loop") return ReadSetting(line);
        if (first == "ease") return ReadEase(line);
        if (first == "pose") return ReadPose(line);
        if (first == "poses") return ReadPoseFile(line);
        ReadKey(line);
    }

    void ReadSetting(int line) {
        const TTextWord& name = words_[0];
        const bool rate = name.Text == "rate";
        if (!motion_.Keys.empty()) Fail(line, name, QuoteWord(name.Text) + " must come before the first key");
        // The two flags make a second `rate` or a second `loop` line an error.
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

    void ReadEase(int line) {
        const std::string wanted = "'ease' wants linear, in, out or in-out";
        if (words_.size() < 2) Fail(line, words_[0], wanted);
        if (words_.size() > 2) Fail(line, words_[2], "unexpected " + QuoteWord(words_[2].Text) + " after the value");
        // `ease_` changes only for keys read after this line.
        if (!ParseEaseName(words_[1].Text, ease_)) Fail(line, words_[1], wanted + ", got " + QuoteWord(words_[1].Text));
        if (TMotionLine* described = Described()) {
            described->Kind = TMotionLine::EaseLine;
            described->Ease = ease_;
        }
    }

    // The pairs of words_ from `first` on, checked as a motion holds them: motors 0..25,
    // settings 0..255, each motor once.
    std::vector<TMotorSetting> ReadPairs(int line, std::size_t first, const std::string& where) {
        // The word of pair i's motor is pairs[2*i] and that of its setting is pairs[2*i+1], so
        // faults point at the word that caused them.
        const std::vector<TTextWord> pairs(words_.begin() + std::ptrdiff_t(first), words_.end());
        std::vector<TMotorSetting> settings;
        try {
            ParseMotorCommandWords(pairs, settings);
        } catch (const EMotorCommandText& e) {
            // Moves the pair parser's error onto this line, keeping its column.
            throw EMotionFile(line, e.Column(), e.What());
        }
        std::array<bool, MotionMotors> named{};
        for (std::size_t i = 0; i < settings.size(); ++i) {
            const TMotorSetting& s = settings[i];
            const TTextWord& motorWord = pairs[2 * i];
            if (s.Motor < 0 || s.Motor >= MotionMotors)
                Fail(line, motorWord, "motor " + std::to_string(s.Motor) + " is outside 0..25");
            if (s.Setting < LowestSetting || s.Setting > HighestSetting)
                Fail(line, pairs[2 * i + 1],
                     "setting " + std::to_string(s.Setting) + " of motor " + std::to_string(s.Motor) +
                         " is outside 0..255");
            if (named[std::size_t(s.Motor)])
                Fail(line, motorWord, "motor " + std::to_string(s.Motor) + " is named twice in " + where);
            named[std::size_t(s.Motor)] = true;
        }
        return settings;
    }

    void ReadPose(int line) {
        const std::string wanted = "'pose' wants a name and MOTOR SETTING pairs";
        if (words_.size() < 2) Fail(line, words_[0], wanted);
        const TTextWord& name = words_[1];
        if (!IsPoseName(name.Text))
            Fail(line, name,
                 "a pose name starts with a letter and holds letters, digits, '-' and '_' (at most " +
                     std::to_string(LongestPoseName) + "), got " + QuoteWord(name.Text));
        // Also catches names that came from pose files read earlier, since those poses share
        // motion_.Poses.
        if (motion_.FindPose(name.Text) != nullptr)
            Fail(line, name, "pose " + QuoteWord(name.Text) + " is defined twice");
        TNamedPose pose{std::string(name.Text), ReadPairs(line, 2, "this pose")};
        if (pose.Settings.empty()) Fail(line, name, "pose " + QuoteWord(name.Text) + " sets no motors");
        motion_.Poses.push_back(std::move(pose));
        if (TMotionLine* described = Described()) {
            described->Kind = TMotionLine::PosesLine;
            // Recorded as a poses line naming this one pose, so the editor counts it as declared
            // above later keys.
            described->Names = {std::string(name.Text)};
        }
    }

    void ReadPoseFile(int line) {
        if (words_.size() < 2) Fail(line, words_[0], "'poses' wants the name of a pose file");
        if (words_.size() > 2) Fail(line, words_[2], "unexpected " + QuoteWord(words_[2].Text) + " after the file");
        const TTextWord& name = words_[1];
        // A motion read from a string rather than a file has no folder to read pose files from.
        if (!poseFolder_)
            Fail(line, name, "'poses' reads files beside a motion file, and this motion comes from no file");
        std::string problem;
        const std::optional<std::filesystem::path> file = PoseFileIn(*poseFolder_, name.Text, problem);
        if (!file) Fail(line, name, problem);
        // `before` marks where this file's poses start, so that only their names are recorded for
        // this line.
        const std::size_t before = motion_.Poses.size();
        try {
            // Shares motion_, so the file's poses are appended to this motion's and name clashes
            // with earlier poses fail in ReadPose.
            TMotionReader poses(PoseFileText, poseFolder_, motion_, nullptr);
            poses.Read(ReadMotionText(*file));
        } catch (const EMotionFile& e) {
            // Reports the inner error at this line's file-name word, with the inner line and
            // column kept in the message.
            Fail(line, name, "in pose file " + QuoteWord(name.Text) + ", " + e.Message());
        } catch (const EFOpenError& e) {
            Fail(line, name, "pose file " + QuoteWord(name.Text) + ": " + e.Message());
        }
        if (TMotionLine* described = Described()) {
            described->Kind = TMotionLine::PosesLine;
            for (std::size_t i = before; i < motion_.Poses.size(); ++i)
                described->Names.push_back(motion_.Poses[i].Name);
        }
    }

    void ReadKey(int line) {
        const TTextWord& time = words_[0];
        TMotionKey key;
        key.Line = line;
        key.Ease = ease_;
        if (!ParseWholeNumber(time.Text, key.TimeMs))
            Fail(line, time,
                 "expected a key (TIME_MS MOTOR SETTING ...), 'rate', 'loop', 'ease', 'pose' or 'poses', got " +
                     QuoteWord(time.Text));
        if (key.TimeMs < 0 || key.TimeMs > LatestKeyTime)
            Fail(line, time, "time " + std::to_string(key.TimeMs) + " is outside 0.." + std::to_string(LatestKeyTime));
        // Strictly increasing times keep Keys in time order, which the editor's placing and index
        // counting rely on.
        if (!motion_.Keys.empty() && key.TimeMs <= motion_.Keys.back().TimeMs)
            Fail(line, time,
                 "time " + std::to_string(key.TimeMs) + " is not after the previous key's " +
                     std::to_string(motion_.Keys.back().TimeMs));
        std::size_t firstPair = 1;
        if (words_.size() > 1 && words_[1].Text.starts_with('@')) {
            const TTextWord& reference = words_[1];
            key.PoseName = std::string(reference.Text.substr(1));
            const TNamedPose* pose = motion_.FindPose(key.PoseName);
            if (pose == nullptr)
                Fail(line, reference,
                     "no pose named " + QuoteWord(key.PoseName) +
                         " before this key (define it with 'pose NAME ...' or read it with 'poses FILE')");
            // Starts from a copy of the pose's settings. Example: with stand = {3 100, 4 90}, "500
            // @stand 4 120 5 7" gives {3 100, 4 120, 5 7}.
            key.Settings = pose->Settings;
            firstPair = 2;
        }
        // The key's own pairs put into the pose's: a motor the pose sets takes the key's setting.
        for (const TMotorSetting& own : ReadPairs(line, firstPair, "this key")) {
            const auto named = std::find_if(key.Settings.begin(), key.Settings.end(),
                                            [&](const TMotorSetting& s) { return s.Motor == own.Motor; });
            if (named != key.Settings.end())
                named->Setting = own.Setting;
            else
                key.Settings.push_back(own);
        }
        if (TMotionLine* described = Described()) {
            described->Kind = TMotionLine::KeyLine;
            // The index the key gets once it is pushed below.
            described->Key = static_cast<int>(motion_.Keys.size());
        }
        motion_.Keys.push_back(std::move(key));
    }
};

// "Cannot open file NAME: it is a folder": the reason, which the system's words give but for a
// folder (which opens as a file here and then fails to read).
[[noreturn]] void CannotOpen(const std::filesystem::path& file, int error) {
    std::error_code status;
    const std::string reason =
        std::filesystem::is_directory(file, status) ? "it is a folder" : std::generic_category().message(error);
    throw EFOpenError("Cannot open file " + file.string() + ": " + reason);
}

TMotion ReadMotion(std::string_view text, const TPoseFolder& poseFolder, std::vector<TMotionLine>* lines,
                   bool keysRequired) {
    TMotion motion;
    TMotionReader reader(TMotionReader::MotionText, poseFolder, motion, lines);
    reader.Read(text);
    // An empty motion is reported at the last line, column 1.
    if (keysRequired && motion.Keys.empty())
        throw EMotionFile(reader.LastLine(), 1, "no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]");
    return motion;
}

}  // namespace

std::string_view EaseName(TEase ease) { return EaseNames[std::size_t(ease)]; }

// On an unknown name, `ease` is left as it was.
bool ParseEaseName(std::string_view name, TEase& ease) {
    const auto found = std::find(EaseNames.begin(), EaseNames.end(), name);
    if (found == EaseNames.end()) return false;
    ease = Eases[std::size_t(found - EaseNames.begin())];
    return true;
}

// Returns the first pose with that name; the pointer points into Poses and is valid only until
// Poses is next resized.
const TNamedPose* TMotion::FindPose(std::string_view name) const {
    const auto found = std::find_if(Poses.begin(), Poses.end(), [&](const TNamedPose& p) { return p.Name == name; });
    return found == Poses.end() ? nullptr : &*found;
}

// The message reads "line L, column C: what"; line and column are kept apart as well.
EMotionFile::EMotionFile(int line, int column, const std::string& what)
    : Exception("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
      line_(line),
      column_(column) {}

TMotion ParseMotion(std::string_view text, const TPoseFolder& poseFolder) {
    return ReadMotion(text, poseFolder, nullptr, true);
}

TMotion ParseMotionLines(std::string_view text, const TPoseFolder& poseFolder, std::vector<TMotionLine>& lines) {
    lines.clear();
    return ReadMotion(text, poseFolder, &lines, false);
}

std::string ReadMotionText(const std::filesystem::path& file) {
    // Cleared so that CannotOpen reports the errno of this open, not an older one.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    // A folder may open as a stream and then fail only on reading, so it is tested here.
    if (!in || std::filesystem::is_directory(file)) CannotOpen(file, errno);
    std::error_code error;
    // A size error, as for a pipe, is ignored here; the loop below enforces the cap instead.
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > LargestMotionFile)
        throw EMotionFile(1, 1, "the file is larger than " + std::to_string(LargestMotionFile >> 20) + " MiB");
    std::string text;
    std::array<char, 65536> buffer;
    // read() returns false on the short last chunk, but gcount() still holds those bytes, so they
    // are appended.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        // A special file (a pipe, a device) has no size to check beforehand.
        if (text.size() > LargestMotionFile)
            throw EMotionFile(1, 1, "the file is larger than " + std::to_string(LargestMotionFile >> 20) + " MiB");
    }
    // A read that fails partway is reported as EIO.
    if (in.bad()) CannotOpen(file, EIO);
    return text;
}

TMotion ReadMotionFile(const std::filesystem::path& file) {
    // Poses are read beside the file; a bare file name gives ".".
    return ParseMotion(ReadMotionText(file), file.parent_path().empty() ? "." : file.parent_path());
}

std::string FormatKeyLine(std::int32_t timeMs, const std::vector<TMotorSetting>& settings) {
    std::string line = std::to_string(timeMs);
    // The same column-8 padding as KeyText; a key with no pairs gets no trailing blanks.
    if (!settings.empty()) line += std::string(line.size() < 8 ? 8 - line.size() : 1, ' ');
    return line + FormatMotorCommandLine(settings);
}

// Writes no pose lines: every key is written with its full merged settings, so the text reads back
// without them.
std::string FormatMotion(const TMotion& motion, const std::vector<std::string>& comment) {
    std::ostringstream out;
    for (std::string line : comment) {
        // A line break inside a comment line would start a line that is not a comment.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        // An empty comment line becomes "#"; the others become "# " plus the text.
        out << "#" << (line.empty() ? "" : " ") << line << "\n";
    }
    if (motion.StepRate != DefaultStepRate) out << "rate " << motion.StepRate << "\n";
    if (motion.Passes == PlayForever) out << "loop forever\n";
    // A pass count of 1 writes no `loop` line.
    if (motion.Passes != PlayForever && motion.Passes != 1) out << "loop " << motion.Passes << "\n";
    // Starts at linear, as the reader's ease_ does, so an `ease` line is written only where a
    // key's ease differs from the previous one.
    TEase ease = TEase::Linear;
    for (const TMotionKey& key : motion.Keys) {
        if (key.Ease != ease) out << "ease " << EaseName(key.Ease) << "\n";
        ease = key.Ease;
        out << FormatKeyLine(key.TimeMs, key.Settings) << "\n";
    }
    return out.str();
}

}  // namespace kzmv
