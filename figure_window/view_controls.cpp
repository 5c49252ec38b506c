// The view controls and diagnostics: orbiting the camera by dragging, the frame rate in the
// caption, the clock's repaint request, the hidden bone inspector and the actor's events; and,
// beside them, the wheel's zoom and the Home key.
#include <cmath>
#include <string>

#include "figure/figure_scene.h"
#include "figure_window/form_kzmv507.h"
#include "platform/forms/user_numbers.h"
#include "skeleton/skeleton.h"

namespace kzmv {

void TFormKZMV507::SceneViewer1MouseDown(TMouseButton, TShiftState, int x, int y) {
    MouseAnchorX = x;
    MouseAnchorY = y;
}

void TFormKZMV507::SceneViewer1MouseMove(TShiftState shift, int x, int y) {
    if (shift.Empty()) return;
    // One pixel is one degree: dragging up pitches positively, dragging left turns positively.
    Camera1->OrbitAroundTarget(static_cast<float>(MouseAnchorY - y), static_cast<float>(MouseAnchorX - x));
    MouseAnchorX = x;
    MouseAnchorY = y;
}

void TFormKZMV507::SceneViewer1MouseWheel(TShiftState, int delta, int, int) {
    // A tenth closer per notch away from the user; fine-grained wheels send parts of notches.
    const float notches = static_cast<float>(delta) / static_cast<float>(WheelNotch);
    Camera1->ScaleDistanceToTarget(std::pow(0.9f, notches), CameraNearest, CameraFarthest);
}

void TFormKZMV507::FormKeyDown(TKeyCode key, TShiftState) {
    if (key == vkHome) Camera1->Position.SetPoint(CameraStartPosition.x, CameraStartPosition.y, CameraStartPosition.z);
}

void TFormKZMV507::Timer1Timer() {
    SetCaption(FormatUser("%.1f FPS", SceneViewer1->MeasuredFramesPerSecond()));
    SceneViewer1->RestartFrameCounter();
}

void TFormKZMV507::Cadencer1Progress() { Scene1->SignalChange(); }

void TFormKZMV507::SpinEdit1Change() {
    if (SpinEdit1->Text().empty()) return;
    const int k = SpinEdit1->Value();
    TSkeleton& skeleton = Actor1->Skeleton();
    // A number that names no bone shows an empty name rather than failing.
    TSkeletonBone* bone = nullptr;
    try {
        bone = skeleton.LookupBone(k);
    } catch (const EStringListError&) {
        bone = nullptr;
    }
    Label2->SetCaption(bone != nullptr ? bone->Name : std::string());
    // The inspector works on entry k of the active frame's rotations only when that entry
    // exists; a number outside the list reads nothing and writes nothing.
    if (!skeleton.ActiveFrameHoldsRotation(k)) return;
    const TXyz r = skeleton.ActiveFrame().RotationList.ItemAt(k);
    Edit2->SetText(FormatFloatUser("0.00", r.x));
    Edit3->SetText(FormatFloatUser("0.00", r.y));
    Edit4->SetText(FormatFloatUser("0.00", r.z));
}

void TFormKZMV507::Button1Click() {
    const int k = SpinEdit1->Value();
    TSkeleton& skeleton = Actor1->Skeleton();
    // All three texts are read before anything is stored, so a bad one stores nothing.
    const TXyz r{static_cast<float>(StrToFloatUser(Edit2->Text())), static_cast<float>(StrToFloatUser(Edit3->Text())),
                 static_cast<float>(StrToFloatUser(Edit4->Text()))};
    // Like the joint commands, the write waits for a figure that has loaded whole.
    if (!figureLoaded_ || !skeleton.ActiveFrameHoldsRotation(k)) return;
    skeleton.SetActiveRotation(k, r);
}

void TFormKZMV507::CheckBox1Click() { Actor1->SetOverlaySkeleton(CheckBox1->Checked()); }

void TFormKZMV507::Actor1FrameChanged() {
    Label3->SetCaption("CurrentFrame = " + std::to_string(Actor1->CurrentFrame()));
}

void TFormKZMV507::Actor1EndFrameReached() {
    if (Actor1->AnimationNameAtCurrentFrame() != HomeAnimationName) Actor1->SelectAnimation(HomeAnimationName, true);
}

}  // namespace kzmv
