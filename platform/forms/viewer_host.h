#pragma once
// The place of the 3D view in a form. The viewer itself is made by the 3D platform and put in
// here; the host passes mouse input on it to the handlers below.
#include <functional>

#include "platform/forms/controls.h"

namespace kzmv {

class TViewerHost : public TWinControl {
public:
    // x, y: client pixels of the view, y downwards.
    using TMouseDownHandler = std::function<void(TMouseButton button, TShiftState shift, int x, int y)>;
    using TMouseMoveHandler = std::function<void(TShiftState shift, int x, int y)>;
    // delta: the wheel's turn, WheelNotch per notch, positive away from the user.
    using TMouseWheelHandler = std::function<void(TShiftState shift, int delta, int x, int y)>;

    explicit TViewerHost(TWinControl& parent);

    // Any press of the left, right or middle button (a double click's second press included).
    TMouseDownHandler OnMouseDown;
    // Every move over the view, with or without buttons held.
    TMouseMoveHandler OnMouseMove;
    // The vertical wheel turned over the view.
    TMouseWheelHandler OnMouseWheel;
};

}  // namespace kzmv
