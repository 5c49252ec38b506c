/*
 * Keeps the last setting of each motor and a count of the motor messages received. Record updates
 * both, and TakeValues turns them into the array that gets published.
 */
#include "figure/motor_channel/motor_state.h"

#include <algorithm>

namespace kzmv {

std::array<std::int32_t, kzmv507::MotorStateMotors> TMotorStateRecord::Unset() {
    // Motors that never had a message show the not-set marker instead of zero.
    std::array<std::int32_t, kzmv507::MotorStateMotors> settings{};
    settings.fill(kzmv507::MotorSettingNotSet);
    return settings;
}

void TMotorStateRecord::Record(std::int32_t motor, std::int32_t setting) {
    // Compared as unsigned, like the channel does: negative numbers are out of range too.
    if (static_cast<std::uint32_t>(motor) < static_cast<std::uint32_t>(kzmv507::MotorStateMotors))
        settings_[static_cast<std::size_t>(motor)] = setting;
    // Out-of-range motors are still counted and still set Changed, even though nothing is stored
    // for them.
    ++handled_;
    changed_ = true;
}

TMotorStateValues TMotorStateRecord::TakeValues() {
    TMotorStateValues values{};
    std::copy(settings_.begin(), settings_.end(), values.begin());
    // The unsigned count is cast to signed, so counts past 2^31-1 appear negative.
    values[kzmv507::MotorStateHandledSlot] = static_cast<std::int32_t>(handled_);
    changed_ = false;
    return values;
}

}  // namespace kzmv
