#pragma once
// What a viewer asks of the view that shows it: a window-system widget, or an offscreen
// surface. The viewer knows its view only through this.
namespace kzmv {

class TViewerView {
public:
    // The view should paint the viewer again at its next chance.
    virtual void RequestRepaint() = 0;
    // The viewer goes away or moves to another view: the view must stop calling it.
    virtual void ViewerGone() = 0;

protected:
    ~TViewerView() = default;
};

}  // namespace kzmv
