/*
 * Sleeps until an absolute instant on CLOCK_MONOTONIC, with the time point split into whole
 * seconds and nanoseconds for timespec; false only when a signal interrupts.
 */
#include "client/wait_until.h"

#include <time.h>

#include <cerrno>

namespace kzmv {

// steady_clock reads CLOCK_MONOTONIC on Linux.
bool SleepUntil(std::chrono::steady_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec until{
        static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != EINTR;
}

}  // namespace kzmv
