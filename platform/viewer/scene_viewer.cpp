/*
 * Links a viewer to one camera with its scene and to one view, and draws frames of that scene with
 * fixed-function OpenGL. SetCamera and DetachScene keep the camera and scene links, the scene's
 * viewer registration and both free notifications in step, so destroying either one empties both
 * links through RemovalNotice. The state cache lives from ContextCreated to ContextReleasing, and
 * RenderFrame asserts it exists. Each frame clears, sets projection and view, enables the shining
 * lights found anywhere in the object tree, renders the scene and then its HUD sprites.
 */
#include "platform/viewer/scene_viewer.h"

#include <GL/gl.h>

#include <vector>

#include "core/exceptions.h"
#include "platform/scene/render_context.h"
#include "platform/viewer/camera.h"
#include "platform/viewer/hud_sprite.h"
#include "platform/viewer/scene_helpers.h"
#include "platform/viewer/viewer_view.h"

namespace kzmv {

namespace {

// Ambient light the light model adds to every lit surface on top of the light sources; it is set
// again each frame.
constexpr GLfloat GlobalAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};

// Depth-first over the descendants, not the root itself; lights are listed in tree order, which
// decides which GL light each one gets.
void CollectShiningLights(const TSceneObject& object, std::vector<const TLightSource*>& lights) {
    for (int i = 0; i < object.Count(); ++i) {
        const TSceneObject& child = object.Child(i);
        if (const auto* light = dynamic_cast<const TLightSource*>(&child); light != nullptr && light->Shining)
            lights.push_back(light);
        CollectShiningLights(child, lights);
    }
}

// The root's handles go first, then each descendant's, depth-first.
void ReleaseHandlesOfTree(TSceneObject& object) {
    object.ReleaseGraphicsHandles();
    for (int i = 0; i < object.Count(); ++i) ReleaseHandlesOfTree(object.Child(i));
}

}  // namespace

TSceneViewer::TSceneViewer() = default;

// ViewerMoved rather than ViewerGone, so the view releases the handles made in its context before
// it stops calling this viewer.
TSceneViewer::~TSceneViewer() {
    DetachScene();
    if (view_ != nullptr) view_->ViewerMoved();
}

// Attaching the same view again does nothing; a different one first makes the previous view
// release its handles.
void TSceneViewer::AttachView(TViewerView& view) {
    if (&view == view_) return;
    if (view_ != nullptr) view_->ViewerMoved();
    view_ = &view;
}

// Only the current view can detach; a call from any other view is ignored.
void TSceneViewer::DetachView(TViewerView& view) {
    if (&view == view_) view_ = nullptr;
}

void TSceneViewer::SetCamera(TCamera* camera) {
    if (camera == camera_) return;
    Assert(camera == nullptr || camera->Scene() != nullptr);
    // The old scene's registration and both notifications are dropped before the new camera is
    // taken; a null camera stops here with empty links.
    DetachScene();
    camera_ = camera;
    if (camera_ != nullptr) {
        scene_ = camera_->Scene();
        camera_->FreeNotification(*this);
        scene_->FreeNotification(*this);
        scene_->AddViewer(*this);
    }
    Invalidate();
}

void TSceneViewer::DetachScene() {
    if (scene_ != nullptr) {
        scene_->RemoveViewer(*this);
        scene_->RemoveFreeNotification(*this);
    }
    if (camera_ != nullptr) camera_->RemoveFreeNotification(*this);
    scene_ = nullptr;
    camera_ = nullptr;
}

void TSceneViewer::RemovalNotice(TComponent& component) {
    // The camera goes with its scene, or alone; either way the view has nothing left to show.
    if (&component == camera_ || &component == scene_) {
        DetachScene();
        Invalidate();
    }
    // Passed on so the base class also handles the removal.
    TComponent::RemovalNotice(component);
}

void TSceneViewer::Invalidate() {
    if (view_ != nullptr) view_->RequestRepaint();
}

void TSceneViewer::ContextCreated() { states_ = std::make_unique<TGLStateCache>(); }

void TSceneViewer::ContextReleasing() {
    // Handles are released while the context is still current; the cache goes last, so RenderFrame
    // asserts until ContextCreated runs again.
    if (scene_ != nullptr) ReleaseHandlesOfTree(scene_->Objects());
    if (OnGraphicsReleasing) OnGraphicsReleasing();
    states_.reset();
}

// Example: with 3 shining lights and GL_MAX_LIGHTS of 8, GL_LIGHT0 to GL_LIGHT2 are set up and
// enabled and GL_LIGHT3 to GL_LIGHT7 disabled; any lights past the limit are left out.
void TSceneViewer::SetupLights() {
    std::vector<const TLightSource*> lights;
    CollectShiningLights(scene_->Objects(), lights);
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    for (int i = 0; i < maxLights; ++i) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        const bool used = i < static_cast<int>(lights.size());
        if (used) lights[static_cast<std::size_t>(i)]->SetupLight(light);
        states_->SetEnabled(light, used);
    }
}

// A hidden object skips its whole subtree; sprites are drawn after the scene, over it.
void TSceneViewer::RenderHudSprites(TSceneObject& object, TRenderContextInfo& rci) {
    for (int i = 0; i < object.Count(); ++i) {
        TSceneObject& child = object.Child(i);
        if (!child.Visible) continue;
        if (auto* sprite = dynamic_cast<THUDSprite*>(&child)) sprite->RenderHud(rci);
        RenderHudSprites(child, rci);
    }
}

void TSceneViewer::RenderFrame(int width, int height) {
    Assert(states_ != nullptr);
    frameRate_.FrameStarted(TFrameRateCounter::TClock::now());

    glViewport(0, 0, width, height);
    glClearColor(BackgroundColor[0], BackgroundColor[1], BackgroundColor[2], BackgroundColor[3]);
    // glClear only clears depth while depth writes are on, so they are turned on whatever the last
    // frame left.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Without a camera only the background is drawn, and the frame is still counted.
    if (camera_ != nullptr && scene_ != nullptr) {
        const TFrustum frustum = camera_->Frustum(width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(frustum.Left, frustum.Right, frustum.Bottom, frustum.Top, frustum.Near, frustum.Far);
        glMatrixMode(GL_MODELVIEW);
        const TMat44 view = camera_->ViewMatrix();
        glLoadMatrixf(&view.m[0][0]);  // row-vector matrices are OpenGL's column-major layout

        TGLStateCache& states = *states_;
        states.Enable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        states.Enable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        states.SetFrontFace(GL_CCW);
        states.Enable(GL_LIGHTING);
        // Scaled objects (the figure at 0.05) would otherwise light with scaled normals.
        states.Enable(GL_NORMALIZE);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, GlobalAmbient);
        SetupLights();

        TRenderContextInfo rci;
        rci.GLStates = &states;
        rci.FaceCulling = true;
        rci.CornerByCorner = CornerByCorner;
        scene_->Render(rci);
        RenderHudSprites(scene_->Objects(), rci);
    }

    frameRate_.FrameEnded(TFrameRateCounter::TClock::now());
}

}  // namespace kzmv
