/*
 * Wraps a QTimer whose timeouts run OnTimer through Guard; Update restarts it from the current
 * enabled_ and interval_.
 */
#include "platform/forms/timer.h"

#include <QTimer>

#include "platform/forms/application.h"

namespace kzmv {

struct TTimer::NativeState {
    QTimer timer;
};

TTimer::TTimer() : native_(std::make_unique<NativeState>()) {
    QObject::connect(&native_->timer, &QTimer::timeout, [this] {
        if (OnTimer) TApplication::Guard(OnTimer);
    });
    Update();
}

TTimer::~TTimer() = default;

void TTimer::Update() {
    native_->timer.stop();
    // Stopping first makes a new interval count from zero; an interval of 0 or less leaves the
    // timer stopped.
    if (enabled_ && interval_ > 0) native_->timer.start(interval_);
}

}  // namespace kzmv
