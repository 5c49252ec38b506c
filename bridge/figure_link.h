#pragma once
// What the bridge needs of the figure window: the one place where it meets the window system.
// The program gives it the client library (client_figure_link.h); the tests give it a recorder.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "motion_files/motor_command_text.h"
#include "protocol/kzmv507_protocol.h"

namespace kzmv {

// What the window publishes: the last setting of each motor (kzmv507::MotorSettingNotSet before
// the first) and the number of motor messages it has handled.
struct TFigureState {
    std::array<std::int32_t, kzmv507::MotorStateMotors> Settings{};
    std::uint32_t Handled = 0;
};

class TFigureLink {
public:
    // Makes sure there is a figure window, looking for one when there is none (it may have
    // closed and opened again); false, with Problem() saying why, when there is none.
    virtual bool Ready() = 0;
    // Queues the commands for the window, in order; false (nothing queued) when there is no
    // window.
    virtual bool Send(std::span<const TMotorSetting> settings) = 0;
    // Sends on what has been queued. The bridge calls it once per round of its loop, so that a
    // burst of lines goes out together.
    virtual void Flush() = 0;
    // Looks whether the window is still there; the bridge calls it about once a second, so that
    // a closed window is noticed even while no command comes.
    virtual void Recheck() = 0;
    // What the window publishes now; none, with Problem() saying why, when there is no window or
    // it publishes nothing.
    virtual std::optional<TFigureState> State() = 0;
    // The count of handled messages at which the window has handled every command sent through
    // this link so far (others' commands count too: the window counts them all); none, with
    // Problem() saying why, when that cannot be told.
    virtual std::optional<std::uint32_t> SyncTarget() = 0;
    // Why the last call failed, for the reply: "no figure window ...".
    virtual std::string Problem() const = 0;

protected:
    ~TFigureLink() = default;
};

}  // namespace kzmv
