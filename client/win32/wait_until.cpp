/*
 * Sleeps toward a steady-clock deadline in slices of at most 20 ms.
 */
#include "client/wait_until.h"

#include <algorithm>
#include <thread>

namespace kzmv {

bool SleepUntil(std::chrono::steady_clock::time_point when) {
    constexpr std::chrono::milliseconds slice(20);
    const auto now = std::chrono::steady_clock::now();
    if (when <= now) return true;
    const auto wake = std::min(when, now + slice);
    std::this_thread::sleep_until(wake);
    // With 50 ms left, sleeps 20 and returns false.
    return wake == when;
}

}  // namespace kzmv
