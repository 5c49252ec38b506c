#pragma once
// Playing a motion to the figure window from a command-line program: the steps go out on time
// by the monotonic clock, and a signal (Ctrl-C) ends the waiting at once.
#include <csignal>
#include <cstdint>

#include "client/kzmv507_client.h"
#include "motion_files/motion_schedule.h"

namespace kzmv {

struct TPlayOutcome {
    std::int64_t Commands = 0;   // commands sent
    std::int64_t LateSteps = 0;  // steps merged into a later one because the program fell behind
    bool Stopped = false;        // `stop` was set before the motion ended
    bool WindowGone = false;     // a send failed: the window has gone
};

// Plays `motion` to the window `figure` uses, until it ends or `stop` becomes non-zero (set it
// from a signal handler; see SleepUntil for how the wait ends).
TPlayOutcome PlayMotion(kzmv507::FigureClient& figure, const TMotion& motion, const TPlayback& playback,
                        const volatile std::sig_atomic_t& stop);

}  // namespace kzmv
