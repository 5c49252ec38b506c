/*
 * Sends a motion to the figure on time: a TMotionPlayer started on the monotonic clock names the
 * next due moment, the loop sleeps until it, then sends every setting due and flushes them as one
 * batch. The stop flag is checked before each wait, and a failed send ends play at once.
 */
#include "tools/kzmv507-motor/motion_playing.h"

#include "motion_files/motion_player.h"
#include "tools/kzmv507-motor/wait_until.h"

namespace kzmv {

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
        for (const TMotorSetting& s : player.TakeDue(std::chrono::steady_clock::now())) {
            if (!figure.SendMotorCommand(s.Motor, s.Setting)) {
                outcome.WindowGone = true;
                // Filled here too, since this return skips the one at the end.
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
