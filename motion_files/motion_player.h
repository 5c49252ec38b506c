#pragma once
// Playing a motion in real time, without doing the waiting or the sending itself: the caller
// asks when the next step is due, waits in its own way (a sleep, a poll() of its sockets) and
// takes what is due. The timeline is fixed by the start: step n is due at start + its playing
// time, however late the previous one was taken. A caller that falls behind gets every overdue
// step at once, merged into the newest setting of each motor, and is back on time with the next
// step: lateness is caught up, never carried forward.
//
//   TMotionPlayer player(motion, PlaybackOf(motion), std::chrono::steady_clock::now());
//   while (const auto due = player.NextDue()) {
//       std::this_thread::sleep_until(*due);
//       for (const TMotorSetting& s : player.TakeDue(std::chrono::steady_clock::now())) Send(s);
//   }
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "motion_files/motion_schedule.h"

namespace kzmv {

class TMotionPlayer {
public:
    using TClock = std::chrono::steady_clock;

    TMotionPlayer(const TMotion& motion, const TPlayback& playback, TClock::time_point start);

    // When the next step is due; none when everything has been taken.
    std::optional<TClock::time_point> NextDue() const;
    // The settings of the steps due by `now`, merged: for each motor the newest setting, only
    // where it differs from what this player handed out before, in motor order. Empty when
    // nothing is due.
    std::vector<TMotorSetting> TakeDue(TClock::time_point now);

    // Steps of the schedule taken so far, and how many of them were taken late, merged with a
    // step of a later time.
    std::int64_t StepsTaken() const { return stepsTaken_; }
    std::int64_t StepsMerged() const { return stepsMerged_; }

private:
    TMotionSchedule schedule_;
    TClock::time_point start_;
    std::optional<TMotionStep> next_;
    TMotionPose handedOut_;
    std::int64_t stepsTaken_ = 0;
    std::int64_t stepsMerged_ = 0;
};

}  // namespace kzmv
