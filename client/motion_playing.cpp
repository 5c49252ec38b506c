/*
 * Plays a motion in real time. A TMotionPlayer started at the current steady_clock time gives the
 * next due instant; the loop sleeps until then, sends each setting due by then to the window and
 * flushes after each batch. A nonzero stop flag ends it with Stopped, and a failed send ends it
 * with WindowGone.
 */
#include "client/motion_playing.h"

#include <time.h>

#include <cerrno>

#include "motion_files/motion_player.h"

namespace kzmv {

namespace {

// Sleeps until `when` on the monotonic clock, which steady_clock reads on Linux; false when a
// signal ended the sleep first.
bool SleepUntil(std::chrono::steady_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec until{
        static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    // clock_nanosleep returns the error number instead of setting errno, so its result is compared
    // with EINTR directly.
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != EINTR;
}

}  // namespace

TPlayOutcome PlayMotion(kzmv507::FigureClient& figure, const TMotion& motion, const TPlayback& playback,
                        const volatile std::sig_atomic_t& stop) {
    TPlayOutcome outcome;
    TMotionPlayer player(motion, playback, std::chrono::steady_clock::now());
    while (const auto due = player.NextDue()) {
        if (stop != 0) {
            outcome.Stopped = true;
            break;
        }
        if (!SleepUntil(*due)) continue;  // a signal: look at `stop` again
        // Taken at the time actually reached, so a late wake-up gets every step due by then at
        // once.
        for (const TMotorSetting& s : player.TakeDue(std::chrono::steady_clock::now())) {
            if (!figure.SendMotorCommand(s.Motor, s.Setting)) {
                outcome.WindowGone = true;
                outcome.LateSteps = player.StepsMerged();
                return outcome;
            }
            ++outcome.Commands;
        }
        figure.Flush();
    }
    outcome.LateSteps = player.StepsMerged();
    return outcome;
}

}  // namespace kzmv
