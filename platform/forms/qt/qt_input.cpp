/*
 * Translates Qt's modifier and mouse-button flags into the framework's shift state and button
 * type; the pointer-event overload takes both from one event.
 */
#include <QMouseEvent>

#include "platform/forms/qt/qt_bridge.h"

namespace kzmv {

// Each flag is tested on its own, so Shift with the left button held gives both ssShift and
// ssLeft; other modifiers and buttons are ignored.
TShiftState ShiftStateOf(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons) {
    TShiftState shift;
    if (keys & Qt::ShiftModifier) shift.Include(TShiftFlag::ssShift);
    if (keys & Qt::AltModifier) shift.Include(TShiftFlag::ssAlt);
    if (keys & Qt::ControlModifier) shift.Include(TShiftFlag::ssCtrl);
    if (buttons & Qt::LeftButton) shift.Include(TShiftFlag::ssLeft);
    if (buttons & Qt::RightButton) shift.Include(TShiftFlag::ssRight);
    if (buttons & Qt::MiddleButton) shift.Include(TShiftFlag::ssMiddle);
    return shift;
}

TShiftState ShiftStateOf(const QSinglePointEvent& event) { return ShiftStateOf(event.modifiers(), event.buttons()); }

std::optional<TMouseButton> MouseButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return TMouseButton::mbLeft;
        case Qt::RightButton: return TMouseButton::mbRight;
        case Qt::MiddleButton: return TMouseButton::mbMiddle;
        default: return std::nullopt;  // extra buttons have no meaning here
    }
}

}  // namespace kzmv
