#pragma once
// Paces the commands of one dragged slider: a value goes out at once when the last one went out
// at least an interval ago, otherwise it waits and the newest waiting value goes out when the
// interval is over; the value a drag ends on is always sent. Plain time points, so it is
// testable without a clock.
#include <chrono>
#include <cstdint>
#include <optional>

namespace kzmv {

class TSendThrottle {
public:
    using TClock = std::chrono::steady_clock;

    explicit TSendThrottle(TClock::duration interval) : interval_(interval) {}

    // A new value at `now`: the value to send now, or none while it waits.
    std::optional<std::int32_t> Offer(std::int32_t value, TClock::time_point now) {
        if (sentBefore_ && now - lastSent_ < interval_) {
            waiting_ = true;
            waitingValue_ = value;
            return std::nullopt;
        }
        return Sent(value, now);
    }
    // The waiting value once its interval is over (call it on a timer).
    std::optional<std::int32_t> Due(TClock::time_point now) {
        if (!waiting_ || (sentBefore_ && now - lastSent_ < interval_)) return std::nullopt;
        return Sent(waitingValue_, now);
    }
    // The waiting value at once: the drag has ended.
    std::optional<std::int32_t> Finish(TClock::time_point now) {
        if (!waiting_) return std::nullopt;
        return Sent(waitingValue_, now);
    }
    bool Waiting() const { return waiting_; }

private:
    std::int32_t Sent(std::int32_t value, TClock::time_point now) {
        sentBefore_ = true;
        lastSent_ = now;
        waiting_ = false;
        return value;
    }

    TClock::duration interval_;
    bool sentBefore_ = false;
    TClock::time_point lastSent_{};
    bool waiting_ = false;
    std::int32_t waitingValue_ = 0;
};

}  // namespace kzmv
