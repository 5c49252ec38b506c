// The motor channel: the input is a run of (motor, setting) pairs of 32-bit integers, sent to
// HandleMotorCommand on the figure as the window would. Each input starts from the figure's
// stored pose.
#include <cstring>

#include "figure/motor_channel/motor_channel.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace kzmv;

// The actor's position and the form's face state; composing a face reads no picture here
// (the picture target reads them).
class TFigureTargets final : public TMotorTargets {
public:
    explicit TFigureTargets(TActor& figure) : figure_(figure) {}
    TSkeleton* Skeleton() override { return &figure_.Skeleton(); }
    void SetActorPosition(int axis, float value) override {
        if (axis == 0) figure_.Position.SetX(value);
        if (axis == 1) figure_.Position.SetY(value);
        if (axis == 2) figure_.Position.SetZ(value);
    }
    std::int32_t& FaceBaseIndex() override { return base_; }
    std::int32_t& FaceStripIndex() override { return strip_; }
    void ComposeFace(std::int32_t, std::int32_t) override {}

private:
    TActor& figure_;
    std::int32_t base_ = 5;
    std::int32_t strip_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TActor& figure = fuzz::Figure();
    figure.Skeleton().ActivateStoredFrame(*figure.Skeleton().StoredFrames.FrameAt(0));
    TFigureTargets targets(figure);
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        std::int32_t motor = 0, setting = 0;
        std::memcpy(&motor, data + at, 4);
        std::memcpy(&setting, data + at + 4, 4);
        fuzz::Expect([&] { HandleMotorCommand(motor, setting, targets); });
    }
    return 0;
}
