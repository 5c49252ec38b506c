#pragma once
// Which moments of a motion become pictures, and for how long each is shown.
#include <chrono>
#include <vector>

#include "motion_files/motion_format.h"

namespace kzmv::render {

struct TMotionFrame {
    std::chrono::microseconds At{0};  // from the start of the pass
    int DelayCentiseconds = 0;        // how long it shows, as a GIF holds it
};

// The frames of one pass of `motion` drawn `framesPerSecond` times a second: at k/fps for every
// such time before the pass ends, and for a motion played once a last one at its end, held for
// one frame's time (a looping motion's end is its start again). Each frame shows until the next;
// delays are the differences of the frames' times rounded to hundredths of a second, so that
// they add up to the pass whatever the rate, and a frame that would show for none of them is
// left out. At least one frame.
std::vector<TMotionFrame> MotionFrames(const TMotion& motion, int framesPerSecond);

}  // namespace kzmv::render
