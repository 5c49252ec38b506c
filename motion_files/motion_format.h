#pragma once
// Motion files: timed poses of the figure in a plain text of our own.
//
//   # wave: the right arm comes up and the forearm waves
//   rate 50                 # steps sent per second while playing (optional, default 50)
//   loop 2                  # passes (optional, default 1; "loop forever" plays until stopped)
//   poses poses.txt         # named poses read from a file in the motion's folder
//   pose wave-up 0 255 2 191   # a named pose of its own
//   0      1 0   2 191      # a key: TIME_MS MOTOR SETTING [MOTOR SETTING ...]
//   400    0 60             # motors a key does not name keep their setting
//   ease in-out             # the moves into the keys below start and end slowly
//   800    @wave-up 1 20    # a key may start from a named pose and add or override pairs
//   1200                    # a key of its own: hold the pose until 1200 ms
//
// A key gives the time in milliseconds from the start of a pass (0 to 86400000, each key later
// than the one before) and the settings the named motors reach then (motor 0..25, setting
// 0..255; numbers as in motor_command_text.h, a comment from '#'). `rate` and `loop` come
// before the first key, once each; `ease` (linear, in, out, in-out) sets how the moves into the
// keys after it run, until the next `ease`; a pose is defined once, before a key names it. How
// keys become timed commands: motion_schedule.h.
//
// `poses FILE` reads a pose file (lines `pose NAME MOTOR SETTING ...` and comments) from the
// folder of the motion file, or a folder below it: no other path is opened, and a motion read
// from text that came from elsewhere (the network) reads no files at all.
//
// Reading is all or nothing: the first fault throws EMotionFile naming its line and column,
// and no motion comes back, so nothing of a file that does not parse is ever sent.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "motion_files/motor_command_text.h"

namespace kzmv {

inline constexpr int MotionMotors = 26;  // motors 0..25
inline constexpr std::int32_t LowestSetting = 0;
inline constexpr std::int32_t HighestSetting = 255;
inline constexpr int DefaultStepRate = 50;
inline constexpr int HighestStepRate = 1000;
inline constexpr std::int32_t LatestKeyTime = 86'400'000;  // 24 hours in milliseconds
inline constexpr int MostPasses = 1'000'000;
inline constexpr int PlayForever = 0;                          // as a number of passes
inline constexpr std::uintmax_t LargestMotionFile = 16 << 20;  // bytes, of a motion or a pose file
inline constexpr std::size_t LongestPoseName = 40;

// How the move into a key runs: the share of the way covered after a share f of its time
// (README, "Motions"). Every curve starts at 0, ends at 1 and never turns back.
enum class TEase : std::uint8_t {
    Linear,  // f
    In,      // f^2: starts slowly, arrives fast
    Out,     // 1 - (1 - f)^2: starts fast, arrives slowly
    InOut,   // 3f^2 - 2f^3: slow at both ends
};
inline constexpr std::array<TEase, 4> Eases = {TEase::Linear, TEase::In, TEase::Out, TEase::InOut};
// "linear", "in", "out", "in-out": as the `ease` line names them.
std::string_view EaseName(TEase ease);
bool ParseEaseName(std::string_view name, TEase& ease);

struct TMotionKey {
    std::int32_t TimeMs = 0;
    // In the order written, each motor at most once; a key that starts from a named pose holds
    // the pose's pairs with the key's own put in.
    std::vector<TMotorSetting> Settings;
    int Line = 0;                // where the key was read, for messages; 0 for a key made in code
    TEase Ease = TEase::Linear;  // how the move from the key before into this one runs
    std::string PoseName{};      // the pose the key started from ("@NAME"), empty for none
    // Keys that play the same are equal, however they were written.
    bool operator==(const TMotionKey& other) const {
        return TimeMs == other.TimeMs && Settings == other.Settings && Ease == other.Ease;
    }
};

struct TNamedPose {
    std::string Name;
    std::vector<TMotorSetting> Settings;  // at least one, each motor at most once
    bool operator==(const TNamedPose&) const = default;
};

struct TMotion {
    int StepRate = DefaultStepRate;
    int Passes = 1;  // PlayForever: until stopped
    // At least one key, in strictly increasing time.
    std::vector<TMotionKey> Keys;
    // The named poses the text defines and the pose files it reads, in the order read.
    std::vector<TNamedPose> Poses;

    // The length of one pass: the time of the last key.
    std::int32_t PassLengthMs() const { return Keys.empty() ? 0 : Keys.back().TimeMs; }
    const TNamedPose* FindPose(std::string_view name) const;
    // Motions that play the same are equal: the named poses only say how keys were written.
    bool operator==(const TMotion& other) const {
        return StepRate == other.StepRate && Passes == other.Passes && Keys == other.Keys;
    }
};

// A fault in a motion text. Line() and Column() count from 1; the message begins with
// "line L, column C: ".
class EMotionFile : public Exception {
public:
    EMotionFile(int line, int column, const std::string& what);
    const char* ClassName() const noexcept override { return "EMotionFile"; }
    int Line() const noexcept { return line_; }
    int Column() const noexcept { return column_; }

private:
    int line_;
    int column_;
};

// Where `poses FILE` lines read from: the folder of the motion file, none for a text that came
// from elsewhere.
using TPoseFolder = std::optional<std::filesystem::path>;

// Reads a motion from its text; throws EMotionFile at the first fault.
TMotion ParseMotion(std::string_view text, const TPoseFolder& poseFolder = std::nullopt);

// What one line of a motion text holds, for an editor that rewrites some lines and keeps the
// others as they are.
struct TMotionLine {
    enum TKind : std::uint8_t { OtherLine, EaseLine, PosesLine, KeyLine };
    TKind Kind = OtherLine;
    TEase Ease = TEase::Linear;      // of an `ease` line
    std::vector<std::string> Names;  // the poses a `pose` or `poses` line defines
    int Key = -1;                    // the key's index in the motion
};
// The motion and a description of each of its lines (`lines`, one per line of the text). A
// text without keys is no fault here: a motion still being written.
TMotion ParseMotionLines(std::string_view text, const TPoseFolder& poseFolder, std::vector<TMotionLine>& lines);

// The text of a file, at most LargestMotionFile bytes. A file that cannot be read throws
// EFOpenError ("Cannot open file NAME: " and why: "No such file or directory", "Permission
// denied", "it is a folder"); a larger one throws EMotionFile at line 1, column 1.
std::string ReadMotionText(const std::filesystem::path& file);

// Reads a motion file, its pose files from its own folder. Throws as ReadMotionText does, and
// EMotionFile for a fault in its text.
TMotion ReadMotionFile(const std::filesystem::path& file);

// The motion as text that ParseMotion reads back to an equal motion: `comment` (lines without
// their '#', may be empty) first, `rate` and `loop` when they are not the defaults, then the
// keys a line each, every key's settings written out (no named poses), an `ease` line before
// a key whose ease differs from the one before.
std::string FormatMotion(const TMotion& motion, const std::vector<std::string>& comment = {});
// One key as a line of the text, without its '\n': "1500    2 100 11 0".
std::string FormatKeyLine(std::int32_t timeMs, const std::vector<TMotorSetting>& settings);

}  // namespace kzmv
