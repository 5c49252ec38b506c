// Motion files and their schedule: the input is the text of a motion. A text that reads is
// written back and must read as the same motion, and its steps (as written, and a thousand
// times slower) must keep the rules every player relies on: time never goes back, a step
// carries settings in motor order, each within 0..25 and 0..255 and each a change, and a pass
// played to its end leaves the pose of its last key.
#include <cstdlib>
#include <string_view>

#include "motion_files/motion_schedule.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kzmv;

// Enough steps to walk a motion of a few keys through; a longer one is checked this far.
constexpr int MostSteps = 20'000;

void Require(bool rule) {
    if (!rule) std::abort();
}

// Walks the steps; true when the playing ended within MostSteps.
bool CheckSteps(const TMotion& motion, const TPlayback& playback, TMotionPose& sent) {
    TMotionSchedule schedule(motion, playback);
    sent.fill(NotReached);
    std::chrono::microseconds last{-1};
    for (int n = 0; n < MostSteps; ++n) {
        const std::optional<TMotionStep> step = schedule.Next();
        if (!step) return true;
        Require(step->At >= last && !step->Settings.empty());
        last = step->At;
        int previousMotor = -1;
        for (const TMotorSetting& s : step->Settings) {
            Require(s.Motor > previousMotor && s.Motor < MotionMotors);
            Require(s.Setting >= LowestSetting && s.Setting <= HighestSetting);
            Require(s.Setting != sent[std::size_t(s.Motor)]);
            sent[std::size_t(s.Motor)] = s.Setting;
            previousMotor = s.Motor;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TMotion motion;
    try {
        motion = ParseMotion(text);
    } catch (const Exception&) {
        return 0;
    }
    Require(ParseMotion(FormatMotion(motion)) == motion);

    TPlayback once = PlaybackOf(motion);
    once.Passes = 1;
    TMotionPose sent;
    if (CheckSteps(motion, once, sent)) {
        const TMotionPose end = PoseAt(motion, std::chrono::milliseconds(motion.PassLengthMs()));
        for (std::size_t m = 0; m < end.size(); ++m) Require(end[m] == NotReached || sent[m] == end[m]);
    }
    TPlayback slowest = PlaybackOf(motion);
    slowest.Speed.Thousandths = SlowestSpeed;
    CheckSteps(motion, slowest, sent);
    return 0;
}
