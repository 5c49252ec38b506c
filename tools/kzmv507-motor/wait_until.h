#pragma once
// Waiting in a command-line program that Ctrl-C stops, one implementation per system (linux/,
// win32/): a motion's next step, a recording's next look.
#include <chrono>
#include <csignal>

namespace kzmv {

// From now on SIGINT (Ctrl-C) and SIGTERM set `stop`, which must live as long as the program,
// and end the wait under way.
void StopOnSignals(volatile std::sig_atomic_t& stop);

// Sleeps until `when` on the monotonic clock. True once `when` is reached; false when the sleep
// ended early, so the caller looks at its stop flag and sleeps again: on Linux a signal ends it,
// on Windows, where Ctrl-C's handler runs on a thread of its own and cannot wake this one, the
// sleep goes in slices of at most 20 ms.
bool SleepUntil(std::chrono::steady_clock::time_point when);

}  // namespace kzmv
