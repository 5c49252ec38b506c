#pragma once
// The figure window's record of the motor messages it has received, in the form it publishes
// for other programs (protocol/kzmv507_protocol.h): the last setting of each motor 0..25 and
// the number of motor messages handled. A plain value, so the publishing rule is testable
// without a window: the window records every message and publishes only when Changed().
#include <array>
#include <cstdint>

#include "protocol/kzmv507_protocol.h"

namespace kzmv {

using TMotorStateValues = std::array<std::int32_t, kzmv507::MotorStateLength>;

class TMotorStateRecord {
public:
    // Counts the message; a motor in 0..25 also keeps its setting. Motor numbers outside 0..25
    // are counted only, as the window ignores them.
    void Record(std::int32_t motor, std::int32_t setting);

    // True when a message was recorded since the last TakeValues (or ever, before the first).
    bool Changed() const { return changed_; }
    // The values to publish; clears Changed.
    TMotorStateValues TakeValues();

    std::uint32_t Handled() const { return handled_; }
    std::int32_t Setting(int motor) const { return settings_[static_cast<std::size_t>(motor)]; }

private:
    std::array<std::int32_t, kzmv507::MotorStateMotors> settings_ = Unset();
    // Wraps after 2^32 messages, as the published count does.
    std::uint32_t handled_ = 0;
    bool changed_ = true;

    static std::array<std::int32_t, kzmv507::MotorStateMotors> Unset();
};

}  // namespace kzmv
