#pragma once
// What a viewer asks of the view that shows it: a window-system widget, or an offscreen
// surface. The viewer knows its view only through this.
namespace kzmv {

class TViewerView {
public:
    // The view should paint the viewer again at its next chance.
    virtual void RequestRepaint() = 0;
    // The viewer goes away: the view must stop calling it.
    virtual void ViewerGone() = 0;
    // The viewer moves to another view, whose OpenGL context cannot use what the viewer made in
    // this one: the view releases the viewer's graphics handles with its own context current
    // (they are made anew in the next), then stops calling it.
    virtual void ViewerMoved() = 0;

protected:
    ~TViewerView() = default;
};

}  // namespace kzmv
