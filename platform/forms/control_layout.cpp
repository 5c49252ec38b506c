// The layout of aligned controls, the same over every window system.
#include "platform/forms/controls.h"

namespace kzmv {

void TWinControl::Realign() {
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    // Each pass places its children in the order they were made, and each placed child shrinks the
    // free rectangle. With a 200x100 client area, a top child 20 high and a left child 50 wide,
    // the top child gets (0,0,200,20), the left child (0,20,50,80) and a client child
    // (50,20,150,80). Place is used so that these moves do not start another layout.
    for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* child : children_) {
            if (child->Align() != pass || !child->Visible()) continue;
            const int w = child->Width(), h = child->Height();
            switch (pass) {
                case TAlign::alTop:
                    child->Place(left, top, right - left, h);
                    top += h;
                    break;
                case TAlign::alBottom:
                    child->Place(left, bottom - h, right - left, h);
                    bottom -= h;
                    break;
                case TAlign::alLeft:
                    child->Place(left, top, w, bottom - top);
                    left += w;
                    break;
                case TAlign::alRight:
                    child->Place(right - w, top, w, bottom - top);
                    right -= w;
                    break;
                case TAlign::alClient: child->Place(left, top, right - left, bottom - top); break;
                case TAlign::alNone: break;
            }
        }
    }
}

}  // namespace kzmv
