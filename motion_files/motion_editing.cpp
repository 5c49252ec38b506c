/*
 * Keeps a motion together with the lines of its text, so that keys can be edited while every other
 * line keeps its wording. Read parses the text with ParseMotionLines and pairs each parsed line
 * with its raw text. Each edit works the same way. It checks the key against motion_, changes a
 * copy of lines_, and hands the copy to Adopt. Adopt writes the copy out with Text and reads it
 * back, so lines_ and motion_ are replaced only when the new text parses. Text copies unchanged
 * lines as they were, writes changed key lines anew through KeyText, and adds or rewrites `ease`
 * lines where a key's ease differs.
 */
#include "motion_files/motion_editing.h"

#include <algorithm>
#include <array>

#include "motion_files/motion_schedule.h"
#include "protocol/motor_map.h"

namespace kzmv {

namespace {

// True when every element of `wanted` occurs somewhere in `settings`, using TMotorSetting
// equality; an empty `wanted` gives true.
bool SetsAll(const std::vector<TMotorSetting>& settings, const std::vector<TMotorSetting>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const TMotorSetting& w) {
        return std::find(settings.begin(), settings.end(), w) != settings.end();
    });
}

// Compares as sets, ignoring order: equal sizes plus every element of `b` found in `a`.
bool SameSet(const std::vector<TMotorSetting>& a, const std::vector<TMotorSetting>& b) {
    return a.size() == b.size() && SetsAll(a, b);
}

}  // namespace

// Each pair maps to the mirrored motor, with the setting mirrored by the original motor; an empty
// list gives an empty list.
std::vector<TMotorSetting> MirroredSettings(const std::vector<TMotorSetting>& settings) {
    std::vector<TMotorSetting> mirrored;
    for (const TMotorSetting& s : settings)
        mirrored.push_back({MirroredMotor(s.Motor), MirroredSetting(s.Motor, s.Setting)});
    return mirrored;
}

// Splits the text on '\n' exactly as the reader does, so the n-th TMotionLine belongs to the n-th
// piece of text. A text ending in '\n' gives no extra empty line.
TMotionDocument TMotionDocument::Read(std::string_view text, const TPoseFolder& poseFolder) {
    TMotionDocument document;
    document.poseFolder_ = poseFolder;
    std::vector<TMotionLine> lines;
    document.motion_ = ParseMotionLines(text, poseFolder, lines);
    // An empty text counts as ending with a line break, so lines added to a new document are each
    // followed by '\n'.
    document.endsWithLineBreak_ = text.empty() || text.back() == '\n';
    for (TMotionLine& info : lines) {
        const std::size_t end = text.find('\n');
        // The raw text keeps any trailing '\r', so a CRLF line is written back unchanged.
        TLine line{std::string(text.substr(0, end)), std::move(info), {}, false};
        // A key line gets the parsed key, whose settings already include those of any pose it
        // named.
        if (line.Info.Kind == TMotionLine::KeyLine) line.Key = document.motion_.Keys[std::size_t(line.Info.Key)];
        document.lines_.push_back(std::move(line));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // An empty text is no line at all; a text is lines, the last with or without its '\n'.
    if (document.lines_.size() == 1 && document.lines_[0].Text.empty()) document.lines_.clear();
    return document;
}

// Example: key 500 with {3 100, 4 120}, and pose stand = {3 100, 4 90} declared above it. Every
// pose motor is in the key, so the words start with "@stand". Only 3 100 is removed, because it
// equals the pose's pair; 4 120 is written after the name and overrides the pose's 4 90 on
// reading.
std::string TMotionDocument::KeyText(const TLine& line, const std::set<std::string>& posesAbove) const {
    const TMotionKey& key = line.Key;
    std::string text = std::to_string(key.TimeMs);
    std::vector<TMotorSetting> own = key.Settings;
    // A key without a pose name, or one naming a pose the motion lacks, is written as plain pairs.
    const TNamedPose* pose = key.PoseName.empty() ? nullptr : motion_.FindPose(key.PoseName);
    std::string words;
    // "@NAME" only where the text has the pose by then and the key keeps every motor of it.
    if (pose != nullptr && posesAbove.count(pose->Name) != 0 &&
        std::all_of(pose->Settings.begin(), pose->Settings.end(), [&](const TMotorSetting& p) {
            return std::any_of(own.begin(), own.end(), [&](const TMotorSetting& s) { return s.Motor == p.Motor; });
        })) {
        words = "@" + pose->Name;
        std::erase_if(own, [&](const TMotorSetting& s) {
            return std::find(pose->Settings.begin(), pose->Settings.end(), s) != pose->Settings.end();
        });
    }
    const std::string pairs = FormatMotorCommandLine(own);
    if (!pairs.empty()) words += (words.empty() ? "" : " ") + pairs;
    // Pads the time to column 8 ("500" gets 5 spaces), or uses one space after a time of 8 or more
    // digits; a key with no words is its time alone.
    if (!words.empty()) text += std::string(text.size() < 8 ? 8 - text.size() : 1, ' ') + words;
    // The comment of the line the key had, where it stood if there is room.
    const std::string_view old = line.Text;
    const bool carriageReturn = !old.empty() && old.back() == '\r';
    // Example: an old '#' at column 20 and new text 12 long gives 8 spaces, so the comment starts
    // at column 20 again. When the new text reaches column 19 or beyond, 2 spaces are used. A line
    // made here has no text and so no comment.
    const std::size_t hash = old.find('#');
    if (hash != std::string_view::npos) {
        std::string_view comment = old.substr(hash);
        if (carriageReturn) comment.remove_suffix(1);
        text += std::string(hash > text.size() + 1 ? hash - text.size() : 2, ' ');
        text += comment;
    }
    return carriageReturn ? text + '\r' : text;
}

// Walks the lines tracking two things. The first is the ease that the `ease` lines so far set. The
// second is the pose names that `pose`/`poses` lines declared above, which KeyText needs to decide
// on "@NAME".
std::string TMotionDocument::Text() const {
    std::vector<std::string> out;
    bool lastIsEase = false;  // the line written last sets the ease: a key can take it over
    TEase ease = TEase::Linear;
    std::set<std::string> posesAbove;
    for (const TLine& line : lines_) {
        switch (line.Info.Kind) {
            case TMotionLine::EaseLine: ease = line.Info.Ease; break;
            case TMotionLine::PosesLine: posesAbove.insert(line.Info.Names.begin(), line.Info.Names.end()); break;
            case TMotionLine::KeyLine:
                // Keys read from text carry the ease of the lines above them. This branch
                // therefore acts only for keys whose ease was edited, or whose ease line was moved
                // or removed.
                if (line.Key.Ease != ease) {
                    // The `ease` line right above the key says the key's ease instead (the keys
                    // after it get lines of their own where theirs differ); otherwise a new one.
                    const std::string wanted(EaseName(line.Key.Ease));
                    if (lastIsEase) {
                        std::string& above = out.back();
                        // Rewrites only the value word after "ease", up to a blank, '#' or '\r'.
                        // "ease in   # slow" becomes "ease out   # slow". The keys after it then
                        // see the new ease and get lines of their own where theirs differ.
                        const std::size_t name = above.find("ease") + 4;
                        const std::size_t start = above.find_first_not_of(" \t", name);
                        const std::size_t end = above.find_first_of(" \t#\r", start);
                        above.replace(start, end == std::string::npos ? std::string::npos : end - start, wanted);
                    } else {
                        out.push_back("ease " + wanted);
                    }
                    ease = line.Key.Ease;
                }
                break;
            case TMotionLine::OtherLine: break;
        }
        // Only key lines marked Changed are generated again; every other line is the text as read.
        out.push_back(line.Info.Kind == TMotionLine::KeyLine && line.Changed ? KeyText(line, posesAbove) : line.Text);
        lastIsEase = line.Info.Kind == TMotionLine::EaseLine;
    }
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        text += out[i];
        // '\n' goes between lines, and after the last only when the read text ended with one.
        if (i + 1 < out.size() || endsWithLineBreak_) text += '\n';
    }
    return text;
}

// Finds the line of the index-th key by counting key lines from the top.
std::size_t TMotionDocument::LineOfKey(int index) const {
    Assert(index >= 0 && index < int(motion_.Keys.size()));
    for (std::size_t i = 0, keys = 0; i < lines_.size(); ++i)
        if (lines_[i].Info.Kind == TMotionLine::KeyLine && int(keys++) == index) return i;
    Assert(false);
    return 0;
}

// Counts the key lines above `line`; because key lines are in time order, that count is the key's
// index.
int TMotionDocument::IndexOfLine(const std::vector<TLine>& lines, std::size_t line) {
    return static_cast<int>(std::count_if(lines.begin(), lines.begin() + std::ptrdiff_t(line),
                                          [](const TLine& l) { return l.Info.Kind == TMotionLine::KeyLine; }));
}

std::size_t TMotionDocument::PlaceFor(const std::vector<TLine>& lines, std::int32_t timeMs) {
    std::size_t place = lines.size();
    bool keyBefore = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Info.Kind != TMotionLine::KeyLine) continue;
        if (lines[i].Key.TimeMs < timeMs) {
            place = i + 1;
            keyBefore = true;
        } else if (!keyBefore) {
            return i;
        }
    }
    return place;
}

// `replacing` is the index of the key being changed, or -1 for a new key; that key's own time is
// not a clash.
void TMotionDocument::Check(const TMotionKey& key, int replacing) const {
    if (key.TimeMs < 0 || key.TimeMs > LatestKeyTime)
        throw EMotionEdit("time " + std::to_string(key.TimeMs) + " is outside 0.." + std::to_string(LatestKeyTime));
    for (std::size_t i = 0; i < motion_.Keys.size(); ++i)
        if (int(i) != replacing && motion_.Keys[i].TimeMs == key.TimeMs)
            throw EMotionEdit("a key at " + std::to_string(key.TimeMs) + " ms is there already");
    std::array<bool, MotionMotors> named{};
    for (const TMotorSetting& s : key.Settings) {
        if (s.Motor < 0 || s.Motor >= MotionMotors)
            throw EMotionEdit("motor " + std::to_string(s.Motor) + " is outside 0..25");
        if (s.Setting < LowestSetting || s.Setting > HighestSetting)
            throw EMotionEdit("setting " + std::to_string(s.Setting) + " of motor " + std::to_string(s.Motor) +
                              " is outside 0..255");
        if (named[std::size_t(s.Motor)])
            throw EMotionEdit("motor " + std::to_string(s.Motor) + " is named twice in this key");
        named[std::size_t(s.Motor)] = true;
    }
}

// `edited` borrows motion_ only so KeyText can find poses by name. If Read throws (for example, a
// pose file that no longer reads), the assignment never happens and the document is unchanged. The
// read-back also clears every Changed flag.
void TMotionDocument::Adopt(std::vector<TLine> lines) {
    TMotionDocument edited;
    edited.lines_ = std::move(lines);
    edited.motion_ = motion_;  // its poses, for the keys that name one
    // Read back, so that the motion is what the text says, and a text that would not read (a
    // pose file gone from the disk since) is refused here, before anything changed.
    *this = Read(edited.Text(), poseFolder_);
}

int TMotionDocument::InsertKey(const TMotionKey& key) {
    // Checked first, so an invalid key throws before anything is copied.
    Check(key, -1);
    TLine line;
    line.Info.Kind = TMotionLine::KeyLine;
    line.Key = key;
    line.Changed = true;
    std::vector<TLine> lines = lines_;
    const std::size_t place = PlaceFor(lines, key.TimeMs);
    lines.insert(lines.begin() + std::ptrdiff_t(place), std::move(line));
    // Computed before Adopt; the read-back keeps the line order, so the index still holds.
    const int index = IndexOfLine(lines, place);
    Adopt(std::move(lines));
    return index;
}

int TMotionDocument::ChangeKey(int index, const TMotionKey& key) {
    Check(key, index);
    std::vector<TLine> lines = lines_;
    const std::size_t at = LineOfKey(index);
    TLine line = std::move(lines[at]);
    // A key whose ease alone changes keeps its line: the ease goes on a line of its own.
    line.Changed = line.Changed || key.TimeMs != line.Key.TimeMs || key.Settings != line.Key.Settings ||
                   key.PoseName != line.Key.PoseName;
    line.Key = key;
    lines.erase(lines.begin() + std::ptrdiff_t(at));
    // Where nothing passes, the line stays where it was, with the lines around it.
    const bool stays =
        (index == 0 || motion_.Keys[std::size_t(index) - 1].TimeMs < key.TimeMs) &&
        (index + 1 == int(motion_.Keys.size()) || key.TimeMs < motion_.Keys[std::size_t(index) + 1].TimeMs);
    const std::size_t place = stays ? at : PlaceFor(lines, key.TimeMs);
    lines.insert(lines.begin() + std::ptrdiff_t(place), std::move(line));
    const int moved = IndexOfLine(lines, place);
    Adopt(std::move(lines));
    return moved;
}

void TMotionDocument::DeleteKey(int index) {
    std::vector<TLine> lines = lines_;
    // Removes only the key line; `ease` and comment lines near it stay.
    lines.erase(lines.begin() + std::ptrdiff_t(LineOfKey(index)));
    Adopt(std::move(lines));
}

int TMotionDocument::AppendPose(const TObservedPose& pose, std::int32_t gapMs) {
    TMotionPose reached;
    reached.fill(NotReached);
    // The settings the motion holds at the end of a pass; with no keys, every motor stays
    // NotReached.
    if (!motion_.Keys.empty()) reached = PoseAt(motion_, std::chrono::milliseconds(motion_.PassLengthMs()));
    // Uses 64 bits so that a large gap cannot overflow before the range test. Example: a pass
    // length of 1000 with a gap of 0 gives 1001.
    const std::int64_t time = motion_.Keys.empty() ? 0 : std::int64_t(motion_.PassLengthMs()) + std::max(gapMs, 1);
    if (time > LatestKeyTime)
        throw EMotionEdit("a key " + std::to_string(gapMs) + " ms after the last would be past 24 hours");
    TMotionKey key;
    key.TimeMs = static_cast<std::int32_t>(time);
    key.Ease = motion_.Keys.empty() ? TEase::Linear : motion_.Keys.back().Ease;
    for (std::size_t m = 0; m < pose.size(); ++m)
        if (pose[m] && *pose[m] != reached[m]) key.Settings.push_back({static_cast<std::int32_t>(m), *pose[m]});
    return InsertKey(key);
}

void TMotionDocument::ReadPoseFile(const std::string& file) {
    TLine line;
    line.Text = "poses " + file;
    std::vector<TLine> lines = lines_;
    // The new line goes before the first key line, or at the end, because keys can name only poses
    // defined above them.
    const auto firstKey =
        std::find_if(lines.begin(), lines.end(), [](const TLine& l) { return l.Info.Kind == TMotionLine::KeyLine; });
    lines.insert(firstKey, std::move(line));
    // The read-back opens and checks the pose file; any failure throws from Read and leaves the
    // document as it was.
    Adopt(std::move(lines));
}

void TMotionDocument::MirrorKey(int index) {
    TMotionKey key = motion_.Keys[std::size_t(index)];
    // A key that is its own mirror image stays as written, pairs in their order.
    if (SameSet(MirroredSettings(key.Settings), key.Settings)) return;
    key.Settings = MirroredSettings(key.Settings);
    const TNamedPose* pose = key.PoseName.empty() ? nullptr : motion_.FindPose(key.PoseName);
    // Keeps the pose name only for a symmetric pose. The mirrored settings hold every motor
    // anyway, so dropping the name loses nothing.
    if (pose == nullptr || !SameSet(MirroredSettings(pose->Settings), pose->Settings)) key.PoseName.clear();
    ChangeKey(index, key);
}

}  // namespace kzmv
