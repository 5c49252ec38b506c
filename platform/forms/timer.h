#pragma once
// A timer that calls OnTimer every Interval milliseconds while it is enabled, from the
// message loop (so also from a loop nested in a handler or a message box).
#include <functional>
#include <memory>

namespace kzmv {

class TTimer {
public:
    // Enabled, 1000 ms.
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // Setting either restarts the count; an interval of 0 stops the ticks.
    void SetInterval(int milliseconds);
    int Interval() const { return interval_; }
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    std::function<void()> OnTimer;

private:
    void Update();
    struct NativeState;
    std::unique_ptr<NativeState> native_;
    int interval_ = 1000;
    bool enabled_ = true;
};

}  // namespace kzmv
