#pragma once
// The viewer: draws the scene of its camera into an OpenGL view and measures its frame rate.
// The view itself is a window-system widget (qt/viewer_window.h) or an offscreen surface
// (offscreen_view.h); this class holds what the view shows and how, and knows nothing of the
// window system.
#include <functional>
#include <memory>

#include "platform/components.h"
#include "platform/input_events.h"
#include "platform/scene/gl_state_cache.h"
#include "platform/scene/scene_objects.h"
#include "platform/viewer/frame_rate_counter.h"

namespace kzmv {

class TCamera;
class TViewerView;

class TSceneViewer : public TComponent, public TSceneViewerLink {
public:
    TSceneViewer();
    ~TSceneViewer() override;

    // clBlue.
    TColor4 BackgroundColor{0, 0, 1, 1};
    // Meshes drawn one call per corner, the plain way, rather than from vertex arrays: the same
    // pictures (TRenderContextInfo::CornerByCorner).
    bool CornerByCorner = false;

    // The camera whose scene is shown, or none (then only the background is drawn). The
    // camera must already belong to a scene. Non-owning links to the camera and its scene,
    // emptied when either is destroyed.
    TCamera* Camera() const { return camera_; }
    void SetCamera(TCamera* camera);
    TScene* Scene() const { return scene_; }

    // Mouse input from the view, in view pixels from the top-left corner, y downwards.
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;
    // Every call from the window system into this viewer (painting, the mouse hooks) runs
    // through the guard when one is set, so the window can catch what the handlers throw.
    std::function<void(const std::function<void()>& handler)> EventGuard;
    // Runs `call` (from a view) through EventGuard, or directly when none is set.
    void RunGuarded(const std::function<void()>& call) {
        if (EventGuard)
            EventGuard(call);
        else
            call();
    }
    // Called while the view's OpenGL context is current, just before the context goes away,
    // so that owners of graphics handles (material libraries) can release them. The viewer
    // itself releases those of every scene object.
    std::function<void()> OnGraphicsReleasing;

    // Frames per second since the last restart: the frame count over the time from the start
    // of the first frame to the end of the last; zero with no frame.
    double MeasuredFramesPerSecond() const { return frameRate_.FramesPerSecond(); }
    void RestartFrameCounter() { frameRate_.Restart(); }

    // The view that shows this viewer, or none. A viewer shows in one view at a time: a new
    // view takes over from the previous one, which first releases the graphics handles of its
    // context (textures are made again in the new one). Views detach themselves (DetachView)
    // when they go first. Attach a new view before making its context current.
    TViewerView* View() const { return view_; }
    void AttachView(TViewerView& view);
    void DetachView(TViewerView& view);

    // Asks the view to repaint at its next chance.
    void Invalidate();
    void SceneChanged() override { Invalidate(); }

    // Draws one frame of width x height pixels into the current OpenGL context: background,
    // the camera's perspective and view, the lights, the scene, then the HUD sprites.
    // ContextCreated must have run for this context.
    void RenderFrame(int width, int height);
    // The state cache must be made while the view's context is current.
    void ContextCreated();
    // Releases every graphics handle of the scene; the context is current.
    void ContextReleasing();

protected:
    void RemovalNotice(TComponent& component) override;

private:
    void DetachScene();
    void SetupLights();
    void RenderHudSprites(TSceneObject& object, TRenderContextInfo& rci);

    TCamera* camera_ = nullptr;
    TScene* scene_ = nullptr;
    TViewerView* view_ = nullptr;
    std::unique_ptr<TGLStateCache> states_;
    TFrameRateCounter frameRate_;
};

}  // namespace kzmv
