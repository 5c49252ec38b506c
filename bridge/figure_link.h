#pragma once
// What the bridge needs of the figure window: the one place where it meets the window system.
// The program gives it the X11 client (x_figure_link.h); the tests give it a recorder.
#include <span>
#include <string>

#include "motion_files/motor_command_text.h"

namespace kzmv {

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
    // Why Ready() or Send() failed, for the reply: "no figure window ...".
    virtual std::string Problem() const = 0;

protected:
    ~TFigureLink() = default;
};

}  // namespace kzmv
