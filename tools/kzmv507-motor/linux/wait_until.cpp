#include "tools/kzmv507-motor/wait_until.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

namespace kzmv {

namespace {

volatile std::sig_atomic_t* stopFlag = nullptr;

extern "C" void RequestStop(int) { *stopFlag = 1; }

}  // namespace

// Without SA_RESTART, so that the signal also ends the sleep under way.
void StopOnSignals(volatile std::sig_atomic_t& stop) {
    stopFlag = &stop;
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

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
