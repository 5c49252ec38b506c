#pragma once
// The figure window: its components with their stored settings, the form's own state, and
// the handlers of creation, motor messages, face composition, mouse, timer and clock.
#include <cstdint>
#include <memory>
#include <string>

#include "figure/motor_channel/motor_channel.h"
#include "figure/motor_channel/motor_state.h"
#include "meshes/actor.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/images.h"
#include "platform/forms/timer.h"
#include "platform/forms/viewer_host.h"
#include "platform/scene/materials.h"
#include "platform/viewer/cadencer.h"
#include "platform/viewer/camera.h"
#include "platform/viewer/hud_sprite.h"
#include "platform/viewer/scene_helpers.h"
#include "platform/viewer/scene_viewer.h"

namespace kzmv {

class TFormKZMV507 : public TForm {
public:
    TFormKZMV507();
    ~TFormKZMV507() override;

    // ---- components, in declaration order; the form owns them all ----
    std::unique_ptr<TScene> Scene1;
    std::unique_ptr<TSceneViewer> SceneViewer1;
    TCamera* Camera1 = nullptr;  // the scene owns its objects
    TLightSource* LightSource1 = nullptr;
    TActor* Actor1 = nullptr;
    TDummyCube* DummyCube1 = nullptr;
    std::unique_ptr<TMaterialLibrary> MaterialLibrary1;
    std::unique_ptr<TTimer> Timer1;
    std::unique_ptr<TCadencer> Cadencer1;
    std::unique_ptr<TPanel> Panel1;
    std::unique_ptr<TCheckBox> CheckBox1;
    std::unique_ptr<TLabel> Label1;
    TXYZGrid* XYZGrid1 = nullptr;
    std::unique_ptr<TAnimationControler> AnimationControler1;
    std::unique_ptr<TPanel> Panel2;
    TLightSource* LightSource2 = nullptr;
    std::unique_ptr<TSpinEdit> SpinEdit1;
    std::unique_ptr<TLabel> Label2;
    std::unique_ptr<TEdit> Edit2;
    std::unique_ptr<TEdit> Edit4;
    std::unique_ptr<TEdit> Edit3;
    std::unique_ptr<TLabel> Label3;
    std::unique_ptr<TButton> Button1;
    THUDSprite* HUDSprite1 = nullptr;
    std::unique_ptr<TImage> Image1;
    std::unique_ptr<TImage> Image2;
    std::unique_ptr<TViewerHost> SceneViewerHost;

    // ---- the form's own state ----
    std::string HomeAnimationName;
    std::int32_t MouseAnchorX = 0;
    std::int32_t MouseAnchorY = 0;
    std::int32_t FaceBaseIndex = 0;
    std::int32_t FaceStripIndex = 0;

    // ---- handlers ----
    void FormCreate();
    void HandleMotorCommand(std::int32_t motor, std::int32_t setting);
    // Lays the centre strip of face picture `strip` over face picture `base` and gives the
    // result to the face material; indices outside 1..5 do nothing.
    void ComposeFace(std::int32_t base, std::int32_t strip);
    void SceneViewer1MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void SceneViewer1MouseMove(TShiftState shift, int x, int y);
    void Timer1Timer();
    void Cadencer1Progress();
    void SpinEdit1Change();
    void Button1Click();
    void CheckBox1Click();
    void Actor1FrameChanged();
    void Actor1EndFrameReached();

    // ---- additions around the handlers above, which they leave as they are ----
    // The wheel moves the camera closer (turned away from the user) or farther, a tenth of
    // the distance per notch, between CameraNearest and CameraFarthest from its target.
    void SceneViewer1MouseWheel(TShiftState shift, int delta, int x, int y);
    // Home puts the camera back where it starts.
    void FormKeyDown(TKeyCode key, TShiftState shift);
    static constexpr float CameraNearest = 15;
    static constexpr float CameraFarthest = 250;

    // The motor messages received, as the window publishes them (MotorStateProperty).
    const TMotorStateRecord& MotorState() const { return motorState_; }

private:
    void CreateComponents();
    void CreateScene();
    void AttachHandlers();
    void StepClock();
    // Publishes the motor state when a message was received since it was last published.
    void PublishMotorState();

    // What the motor channel reaches: the actor's skeleton and position, the face indices.
    class TFormMotorTargets;
    std::unique_ptr<TFormMotorTargets> motorTargets_;
    // Set once the figure has loaded whole. A failed load leaves a skinned mesh that cannot
    // deform, so until then the pose is not edited: a controlling program's joint commands
    // would otherwise each end in an error box.
    bool figureLoaded_ = false;
    TMotorStateRecord motorState_;
};

}  // namespace kzmv
