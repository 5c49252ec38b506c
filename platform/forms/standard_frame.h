#pragma once
// The frame Windows draws around a sizeable window with a caption at its standard metrics (96
// dots per inch, the classic look): a sizing border of 4 pixels on every side and a caption of 19
// (SM_CXSIZEFRAME, SM_CYSIZEFRAME, SM_CYCAPTION). A form's outer size is taken with this frame
// on every system, so its client area, and the 3D view in it, come out the same size whether a
// window manager draws a frame of its own, a thicker one, or none: 523 x 445 outside gives a
// 515 x 418 client area.
namespace kzmv {

struct TStandardFrame {
    static constexpr int Border = 4;
    static constexpr int Caption = 19;
    static constexpr int Width = 2 * Border;             // outer width less client width
    static constexpr int Height = Caption + 2 * Border;  // outer height less client height
};

}  // namespace kzmv
