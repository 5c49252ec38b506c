/*
 * Turns the window's published motor state into a motion: each look becomes an observed pose, fed
 * with its monotonic time to a TMotionRecorder seeded with the start pose. The recorder's motion
 * and its count of clamped settings form the outcome.
 */
#include "tools/kzmv507-motor/motion_recording.h"

#include "tools/kzmv507-motor/wait_until.h"

namespace kzmv {

TObservedPose ObservedPoseOf(const kzmv507::MotorState& state) {
    // The pose is indexed by the same motor numbers as the state, so both must hold the same
    // count.
    static_assert(kzmv507::MotorStateMotors == MotionMotors);
    TObservedPose pose;
    for (std::size_t m = 0; m < pose.size(); ++m)
        if (state.Settings[m] != kzmv507::MotorSettingNotSet) pose[m] = state.Settings[m];
    return pose;
}

TRecordOutcome RecordMotion(kzmv507::FigureClient& figure, const kzmv507::MotorState& start,
                            std::chrono::milliseconds lookEvery, const volatile std::sig_atomic_t& stop) {
    TMotionRecorder recorder(std::chrono::steady_clock::now(), ObservedPoseOf(start));
    TRecordOutcome outcome;
    for (bool last = false; !last;) {
        last = stop != 0;
        // A signal ends the pause early; the look after it is the last.
        if (!last) SleepUntil(std::chrono::steady_clock::now() + lookEvery);
        last = last || stop != 0;
        const std::optional<kzmv507::MotorState> look = figure.GetMotorState();
        if (!look) {
            outcome.WindowGone = true;
            break;
        }
        recorder.Observe(std::chrono::steady_clock::now(), ObservedPoseOf(*look));
    }
    outcome.Motion = recorder.Motion();
    outcome.ClampedSettings = recorder.ClampedSettings();
    return outcome;
}

}  // namespace kzmv
