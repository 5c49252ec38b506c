/*
 * Ticks reach OnTimer through the hidden message window's timers; Update drops any running timer
 * and starts one only while enabled with a positive interval.
 */
#include "platform/forms/timer.h"

#include "platform/forms/application.h"
#include "platform/forms/win32/win32_bridge.h"

namespace kzmv {

struct TTimer::NativeState {
    UINT_PTR timer = 0;  // 0 while stopped
};

TTimer::TTimer() : native_(std::make_unique<NativeState>()) { Update(); }

TTimer::~TTimer() {
    if (native_->timer != 0) StopTimer(native_->timer);
}

void TTimer::Update() {
    if (native_->timer != 0) StopTimer(native_->timer);
    native_->timer = 0;
    if (enabled_ && interval_ > 0) {
        // The tick captures this; the destructor stops it first.
        native_->timer = StartTimer(interval_, [this] {
            if (OnTimer) TApplication::Guard(OnTimer);
        });
    }
}

}  // namespace kzmv
