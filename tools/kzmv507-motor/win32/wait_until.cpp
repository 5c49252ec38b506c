#include "tools/kzmv507-motor/wait_until.h"

#include <algorithm>
#include <thread>

namespace kzmv {

namespace {

volatile std::sig_atomic_t* stopFlag = nullptr;

extern "C" void RequestStop(int) { *stopFlag = 1; }

}  // namespace

// Windows' C library turns Ctrl-C into SIGINT, handled on a thread of its own.
void StopOnSignals(volatile std::sig_atomic_t& stop) {
    stopFlag = &stop;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
}

bool SleepUntil(std::chrono::steady_clock::time_point when) {
    constexpr std::chrono::milliseconds slice(20);
    const auto now = std::chrono::steady_clock::now();
    if (when <= now) return true;
    const auto wake = std::min(when, now + slice);
    std::this_thread::sleep_until(wake);
    return wake == when;
}

}  // namespace kzmv
