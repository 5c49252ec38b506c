#pragma once
// Editing a motion as its text: keys are put in, changed, moved in time and taken out, and
// every other line (comments, `rate`, `loop`, `ease`, poses) stays as it was written, so a
// person's notes survive the editor. A key line that is not changed keeps its text; a changed
// one is written anew with its comment kept. `ease` lines are added where a key's ease differs
// from the one the lines above it set, and a key names its pose ("@NAME") only where the pose
// is defined above it, so the text always reads back as the motion edited.
//
//   TMotionDocument doc = TMotionDocument::Read(text, folder);
//   TMotionKey key = doc.Motion().Keys[2];
//   key.TimeMs = 900;
//   doc.ChangeKey(2, key);                    // moves the key's line among the others
//   WriteFile(doc.Text());
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "motion_files/motion_format.h"
#include "motion_files/motion_recorder.h"

namespace kzmv {

// An edit a motion cannot take: "a key at 500 ms is there already".
class EMotionEdit : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EMotionEdit"; }
};

// The settings of the mirror image of these (motor_map.h: the motor of the other side, the
// setting reflected where its direction runs the other way), in the same order.
std::vector<TMotorSetting> MirroredSettings(const std::vector<TMotorSetting>& settings);

class TMotionDocument {
public:
    // A new motion: no lines, no keys.
    TMotionDocument() = default;
    // Throws EMotionFile for a fault in the text; a text without keys is a motion still to be
    // written.
    static TMotionDocument Read(std::string_view text, const TPoseFolder& poseFolder = std::nullopt);

    // The motion the text holds now (its keys in time order).
    const TMotion& Motion() const { return motion_; }
    // The text: what was read where nothing changed.
    std::string Text() const;

    // Each edit throws EMotionEdit for a key the motion cannot hold (a time outside
    // 0..86400000 or of another key, a motor outside 0..25 or named twice, a setting outside
    // 0..255) and then changes nothing.
    //
    // Puts a key in at its time; its index.
    int InsertKey(const TMotionKey& key);
    // Changes the key at `index`; its index afterwards, which differs when its time passed
    // another key's.
    int ChangeKey(int index, const TMotionKey& key);
    void DeleteKey(int index);
    // A key after the last one, `gapMs` later (at 0 when there is none, at least 1 ms later),
    // with the settings of `pose` that differ from those the motion reaches at its end (a key
    // with its time only when none differ); its index.
    int AppendPose(const TObservedPose& pose, std::int32_t gapMs);
    // The key at `index` as its mirror image; it keeps the name of its pose where the pose is
    // its own mirror image.
    void MirrorKey(int index);
    // A line "poses FILE" above the first key, so that keys may name the poses of that file;
    // throws EMotionFile as reading such a line does (a file outside the motion's folder, a
    // fault in it, a pose it names defined already) and then changes nothing.
    void ReadPoseFile(const std::string& file);

private:
    struct TLine {
        std::string Text;  // as read, without its '\n'; empty for a line made here
        TMotionLine Info;
        TMotionKey Key;        // of a key line
        bool Changed = false;  // a key line to write anew
    };
    std::vector<TLine> lines_;
    bool endsWithLineBreak_ = true;
    TMotion motion_;
    TPoseFolder poseFolder_;

    // The position in `lines` where a key at `timeMs` belongs: after the line of the last key
    // before it, or before the first key line, or at the end.
    static std::size_t PlaceFor(const std::vector<TLine>& lines, std::int32_t timeMs);
    // The index of the key at lines[line]: the key lines above it.
    static int IndexOfLine(const std::vector<TLine>& lines, std::size_t line);
    std::size_t LineOfKey(int index) const;
    void Check(const TMotionKey& key, int replacing) const;
    // Takes the edited lines: the document becomes what their text reads as.
    void Adopt(std::vector<TLine> lines);
    std::string KeyText(const TLine& line, const std::set<std::string>& posesAbove) const;
};

}  // namespace kzmv
