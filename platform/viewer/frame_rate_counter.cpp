/*
 * Counts frames since the last restart and derives frames per second from the first frame's start
 * to the latest frame's end.
 */
#include "platform/viewer/frame_rate_counter.h"

namespace kzmv {

void TFrameRateCounter::FrameStarted(TClock::time_point now) {
    if (count_ == 0) start_ = now;
}

void TFrameRateCounter::FrameEnded(TClock::time_point now) {
    ++count_;
    // Equal times keep the previous rate rather than divide by zero.
    if (now > start_) rate_ = count_ / std::chrono::duration<double>(now - start_).count();
}

void TFrameRateCounter::Restart() {
    count_ = 0;
    start_ = {};
    rate_ = 0;
}

}  // namespace kzmv
