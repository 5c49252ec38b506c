#pragma once
// Motion files: timed poses of the figure in a plain text of our own.
//
//   # wave: the right arm comes up and the forearm waves
//   rate 50                 # steps sent per second while playing (optional, default 50)
//   loop 2                  # passes (optional, default 1; "loop forever" plays until stopped)
//   0      1 0   2 191      # a key: TIME_MS MOTOR SETTING [MOTOR SETTING ...]
//   400    0 60             # motors a key does not name keep their setting
//   800    0 190
//   1200                    # a key of its own: hold the pose until 1200 ms
//
// A key gives the time in milliseconds from the start of a pass (0 to 86400000, each key later
// than the one before) and the settings the named motors reach then (motor 0..25, setting
// 0..255; numbers as in motor_command_text.h, a comment from '#'). `rate` and `loop` come
// before the first key, once each. How keys become timed commands: motion_schedule.h.
//
// Reading is all or nothing: the first fault throws EMotionFile naming its line and column,
// and no motion comes back, so nothing of a file that does not parse is ever sent.
#include <cstdint>
#include <filesystem>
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
inline constexpr std::uintmax_t LargestMotionFile = 16 << 20;  // bytes

struct TMotionKey {
    std::int32_t TimeMs = 0;
    // In the order written; each motor at most once.
    std::vector<TMotorSetting> Settings;
    int Line = 0;  // where the key was read, for messages; 0 for a key made in code
    bool operator==(const TMotionKey& other) const { return TimeMs == other.TimeMs && Settings == other.Settings; }
};

struct TMotion {
    int StepRate = DefaultStepRate;
    int Passes = 1;  // PlayForever: until stopped
    // At least one key, in strictly increasing time.
    std::vector<TMotionKey> Keys;

    // The length of one pass: the time of the last key.
    std::int32_t PassLengthMs() const { return Keys.empty() ? 0 : Keys.back().TimeMs; }
    bool operator==(const TMotion&) const = default;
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

// Reads a motion from its text; throws EMotionFile at the first fault.
TMotion ParseMotion(std::string_view text);
// The same for a motion still being written: a text without keys is no fault.
TMotion ParseMotionStart(std::string_view text);

// Reads a motion file. A file that cannot be read throws EFOpenError ("Cannot open file
// NAME: " and why: "No such file or directory", "Permission denied", "it is a folder"); one larger than
// LargestMotionFile throws EMotionFile at line 1, column 1; a fault in its text throws EMotionFile.
TMotion ReadMotionFile(const std::filesystem::path& file);

// The motion as text that ParseMotion reads back to an equal motion: `comment` (lines without
// their '#', may be empty) first, `rate` and `loop` when they are not the defaults, a key a line.
std::string FormatMotion(const TMotion& motion, const std::vector<std::string>& comment = {});

}  // namespace kzmv
