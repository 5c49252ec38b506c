#include "platform/forms/timer.h"

#include <algorithm>

// The timer's settings, the same over every window system; Update (qt/, win32/) starts or stops
// the system's timer to match them.
namespace kzmv {

void TTimer::SetInterval(int milliseconds) {
    interval_ = std::max(milliseconds, 0);
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    enabled_ = enabled;
    Update();
}

}  // namespace kzmv
