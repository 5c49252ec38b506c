#pragma once
// A view without any window system: a headless OpenGL compatibility context drawing into an
// offscreen colour and depth buffer of one size, read back as a picture. The same viewer that
// paints a window's view paints here; only where its frames go differs.
#include <memory>

#include "platform/pictures/picture_files.h"
#include "platform/viewer/viewer_view.h"

namespace kzmv {

class TSceneViewer;

class TOffscreenView : public TViewerView {
public:
    // Makes the context with a buffer of width x height pixels (8-bit RGBA, 24-bit depth), makes
    // it current and lets the viewer set up for it. Raises EOpenGLContextError, naming the step
    // that failed, when no headless OpenGL can be had.
    TOffscreenView(TSceneViewer& viewer, int width, int height);
    // Releases the scene's graphics handles while the context is still current, then ends it.
    ~TOffscreenView();
    TOffscreenView(const TOffscreenView&) = delete;
    TOffscreenView& operator=(const TOffscreenView&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Draws one frame of the viewer and reads it back: RGBA, the bottom row first, as
    // textures and picture files take it. Empty once the viewer is gone.
    TTextureImage Render();

    // Frames are drawn when Render asks for them, not when the scene changes.
    void RequestRepaint() override {}
    void ViewerGone() override { viewer_ = nullptr; }
    void ViewerMoved() override;

private:
    void MakeCurrent() const;

    struct TEglState;
    TSceneViewer* viewer_;
    int width_;
    int height_;
    std::unique_ptr<TEglState> egl_;  // kept opaque so that users need not see the EGL headers
};

}  // namespace kzmv
