#pragma once
// Waiting for the next step of a motion in a command-line program that Ctrl-C stops.
#include <chrono>

namespace kzmv {

// Sleeps until `when` on the monotonic clock. True once `when` is reached; false when the sleep
// ended early, so the caller looks at its stop flag and sleeps again: on Linux a signal ends it
// (install the handler without SA_RESTART), on Windows, where Ctrl-C's handler runs on a thread
// of its own and cannot wake this one, the sleep goes in slices of at most 20 ms.
bool SleepUntil(std::chrono::steady_clock::time_point when);

}  // namespace kzmv
