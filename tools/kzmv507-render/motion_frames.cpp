#include "tools/kzmv507-render/motion_frames.h"

#include <algorithm>

namespace kzmv::render {
namespace {

using std::chrono::microseconds;

// Microseconds to the nearest hundredth of a second, halves up.
std::int64_t Centiseconds(std::int64_t micros) { return (micros + 5'000) / 10'000; }

}  // namespace

std::vector<TMotionFrame> MotionFrames(const TMotion& motion, int framesPerSecond) {
    const std::int64_t pass = std::int64_t(motion.PassLengthMs()) * 1'000;
    const auto frameTime = [framesPerSecond](std::int64_t k) { return k * 1'000'000 / framesPerSecond; };
    std::vector<std::int64_t> times;
    for (std::int64_t k = 0; frameTime(k) < pass; ++k) times.push_back(frameTime(k));
    // The end of the pass: held one frame's time when the motion stops there; the next pass's
    // start otherwise, which the first frame already shows.
    std::int64_t end = pass;
    if (motion.Passes == 1 || times.empty()) {
        times.push_back(pass);
        end = pass + frameTime(1);
    }
    std::vector<TMotionFrame> frames;
    for (std::size_t i = 0; i < times.size(); ++i) {
        const std::int64_t next = i + 1 < times.size() ? times[i + 1] : end;
        const int delay = int(Centiseconds(next) - Centiseconds(times[i]));
        if (delay > 0) frames.push_back({microseconds(times[i]), delay});
    }
    // A pass shorter than a hundredth of a second still shows its first pose.
    if (frames.empty())
        frames.push_back(
            {microseconds(times.front()), std::max(1, int(Centiseconds(end) - Centiseconds(times.front())))});
    return frames;
}

}  // namespace kzmv::render
