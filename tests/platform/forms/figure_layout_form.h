#pragma once
// A form laid out as the figure window is, for the back-ends' layout tests:
//   +-------------------+--------+
//   | View (client)     | Right  |
//   |                   | 107    |
//   +-------------------+--------+
//   | Bottom, 41 high, whole width |
//   +----------------------------+
#include "platform/forms/form.h"
#include "platform/forms/viewer_host.h"

namespace kzmv::test {

inline TRect BoundsOf(const TControl& control) {
    return {control.Left(), control.Top(), control.Left() + control.Width(), control.Top() + control.Height()};
}

struct FigureLayoutForm : TForm {
    FigureLayoutForm() : TForm("TFormKZMV507") {
        SetBounds(237, 105, 523, 445);
        right.SetAlign(TAlign::alRight);
        right.SetWidth(107);
        bottom.SetAlign(TAlign::alBottom);
        bottom.SetHeight(41);
        view.SetAlign(TAlign::alClient);
    }
    TViewerHost view{*this};
    TPanel right{*this};
    TPanel bottom{*this};
};

}  // namespace kzmv::test
