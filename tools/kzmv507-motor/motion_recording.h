#pragma once
// Recording what other programs send to the figure window as a motion: the window's published
// motor state is looked at every few milliseconds (it publishes at most once a frame, so no
// publication is missed) and each look goes to a TMotionRecorder, until a signal (Ctrl-C) asks
// to stop. One last look is taken after the signal, so a pose reached just before it is kept.
#include <chrono>
#include <csignal>

#include "client/kzmv507_client.h"
#include "motion_files/motion_recorder.h"

namespace kzmv {

struct TRecordOutcome {
    TMotion Motion;  // no keys when nothing changed
    int ClampedSettings = 0;
    bool WindowGone = false;  // the window disappeared: the motion holds what came before
};

// A motor's setting as the window published it, none before the window received one.
TObservedPose ObservedPoseOf(const kzmv507::MotorState& state);

// Records from the window `figure` uses, starting from the pose `start` it showed, until `stop`
// becomes non-zero (set it from a signal handler; see SleepUntil for how
// the wait ends) or the window goes.
TRecordOutcome RecordMotion(kzmv507::FigureClient& figure, const kzmv507::MotorState& start,
                            std::chrono::milliseconds lookEvery, const volatile std::sig_atomic_t& stop);

}  // namespace kzmv
