#pragma once
// The frame rate of a viewer: the frames rendered since the last restart, timed from the
// start of the first of them to the end of the last.
#include <chrono>

namespace kzmv {

class TFrameRateCounter {
public:
    using TClock = std::chrono::steady_clock;

    // The first frame after a restart starts the timing.
    void FrameStarted(TClock::time_point now);
    // Counts the frame and, once time has passed since the start, updates the rate.
    void FrameEnded(TClock::time_point now);
    // Frames per second; zero with no frame since the restart.
    double FramesPerSecond() const { return rate_; }
    int FrameCount() const { return count_; }
    void Restart();

private:
    int count_ = 0;
    TClock::time_point start_{};
    double rate_ = 0;
};

}  // namespace kzmv
