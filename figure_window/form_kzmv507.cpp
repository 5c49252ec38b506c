// The figure window's components and their stored settings, and its start-up.
#include "figure_window/form_kzmv507.h"

#include "figure/figure_scene.h"
#include "platform/executable_folder.h"
#include "platform/forms/application.h"
#include "platform/viewer/viewer_placement.h"

namespace kzmv {

// The motor channel reaches the form's actor and face state through this.
class TFormKZMV507::TFormMotorTargets final : public TMotorTargets {
public:
    explicit TFormMotorTargets(TFormKZMV507& form) : form_(form) {}
    // No skeleton is handed out until FormCreate has set figureLoaded_ after LoadFigure returned,
    // so a load that throws keeps the pose closed to joint commands.
    TSkeleton* Skeleton() override { return form_.figureLoaded_ ? &form_.Actor1->Skeleton() : nullptr; }
    // Axis 0, 1 and 2 are x, y and z; any other number changes nothing.
    void SetActorPosition(int axis, float value) override {
        TCoordinates& position = form_.Actor1->Position;
        if (axis == 0) position.SetX(value);
        if (axis == 1) position.SetY(value);
        if (axis == 2) position.SetZ(value);
    }
    // Both indices are returned by reference, so the channel's writes change the form's own
    // fields.
    std::int32_t& FaceBaseIndex() override { return form_.FaceBaseIndex; }
    std::int32_t& FaceStripIndex() override { return form_.FaceStripIndex; }
    void ComposeFace(std::int32_t base, std::int32_t strip) override { form_.ComposeFace(base, strip); }

private:
    TFormKZMV507& form_;
};

// motorTargets_ only stores a reference to the form here. The form owns it, so that reference
// lives as long as the object does.
TFormKZMV507::TFormKZMV507()
    : TForm(kzmv507::FigureWindowClass), motorTargets_(std::make_unique<TFormMotorTargets>(*this)) {
    // This must come first: CreateScene builds the figure with MaterialLibrary1, which is created
    // here.
    CreateComponents();
    // This sets Actor1 and Cadencer1, which AttachHandlers hooks up next.
    CreateScene();
    // Settings first, handlers after: applying a stored setting calls no handler.
    AttachHandlers();
    // The figure is loaded only when OnCreate runs FormCreate, after the constructor.
    OnCreate = [this] { FormCreate(); };
}

TFormKZMV507::~TFormKZMV507() {
    // The timer and the clock stop first so that no tick reaches parts while they are being
    // destroyed.
    Timer1->SetEnabled(false);
    Cadencer1->Enabled = false;
    // The viewer goes before the scene it shows; the scene before the library its actor uses.
    SceneViewer1.reset();
    Scene1.reset();
}

void TFormKZMV507::CreateComponents() {
    SetBounds(237, 105, 523, 445);
    SetCaption("FormKZMV507");
    SetColor(clBtnFace);
    SetFont({"MS Sans Serif", -11, false});

    Panel2 = std::make_unique<TPanel>(*this);
    Panel2->SetAlign(TAlign::alBottom);
    Panel2->SetHeight(41);
    Label3 = std::make_unique<TLabel>(*Panel2);
    Label3->SetBounds(320, 16, 40, 13);
    Label3->SetCaption("Label3");
    Label3->SetVisible(false);

    Panel1 = std::make_unique<TPanel>(*this);
    Panel1->SetAlign(TAlign::alRight);
    Panel1->SetWidth(107);
    Panel1->SetFont({"Arial", -13, false});
    Label1 = std::make_unique<TLabel>(*Panel1);
    Label1->SetAlign(TAlign::alTop);
    Label1->SetHeight(32);
    Label1->SetAlignment(TLabel::TAlignment::taCenter);
    Label1->SetFont({"Arial", -13, true});
    Label1->SetCaption("\r\nPomotiko");
    Label2 = std::make_unique<TLabel>(*Panel1);
    Label2->SetBounds(16, 304, 38, 16);
    Label2->SetCaption("Label2");
    Label2->SetVisible(false);
    // Image1 and Image2 are hidden 128 by 128 surfaces: ComposeFace loads each picture into Image2
    // and copies parts of it into Image1.
    Image1 = std::make_unique<TImage>(*Panel1);
    Image1->SetBounds(0, 0, 128, 128);
    Image1->SetVisible(false);
    Image2 = std::make_unique<TImage>(*Panel1);
    Image2->SetBounds(0, 0, 128, 128);
    Image2->SetVisible(false);
    CheckBox1 = std::make_unique<TCheckBox>(*Panel1);
    CheckBox1->SetBounds(16, 240, 81, 17);
    CheckBox1->SetCaption("Skeleton");
    CheckBox1->SetChecked(true);
    CheckBox1->SetVisible(false);
    SpinEdit1 = std::make_unique<TSpinEdit>(*Panel1);
    SpinEdit1->SetBounds(16, 272, 50, 24);
    SpinEdit1->SetFont({"Arial", -12, false});
    SpinEdit1->SetMinValue(0);
    // The range is 0 to 0, so the hidden bone inspector only offers entry 0.
    SpinEdit1->SetMaxValue(0);
    SpinEdit1->SetValue(0);
    SpinEdit1->SetVisible(false);
    const struct {
        std::unique_ptr<TEdit>* edit;
        int top;
    } edits[] = {{&Edit2, 136}, {&Edit4, 200}, {&Edit3, 168}};
    for (const auto& e : edits) {
        *e.edit = std::make_unique<TEdit>(*Panel1);
        (*e.edit)->SetBounds(16, e.top, 80, 23);
        (*e.edit)->SetFont({"Arial", -12, false});
        (*e.edit)->SetText("Edit2");
        (*e.edit)->SetVisible(false);
    }
    Button1 = std::make_unique<TButton>(*Panel1);
    Button1->SetBounds(16, 328, 75, 25);
    Button1->SetCaption("Button1");
    Button1->SetVisible(false);

    SceneViewerHost = std::make_unique<TViewerHost>(*this);
    SceneViewerHost->SetAlign(TAlign::alClient);

    MaterialLibrary1 = std::make_unique<TMaterialLibrary>();
    Timer1 = std::make_unique<TTimer>();
    Timer1->SetInterval(1000);
    AnimationControler1 = std::make_unique<TAnimationControler>();
}

void TFormKZMV507::CreateScene() {
    // The scene comes back with plain pointers into it. Scene1 takes ownership, so those pointers
    // stay valid only as long as Scene1 does.
    TFigureScene figure = BuildFigureScene(*MaterialLibrary1);
    Scene1 = std::move(figure.Scene);
    LightSource1 = figure.LightSource1;
    LightSource2 = figure.LightSource2;
    Actor1 = figure.Actor1;
    DummyCube1 = figure.DummyCube1;
    XYZGrid1 = figure.XYZGrid1;
    HUDSprite1 = figure.HUDSprite1;
    Camera1 = figure.Camera1;

    SceneViewer1 = std::make_unique<TSceneViewer>();
    SceneViewer1->SetCamera(Camera1);
    SceneViewer1->EventGuard = [](const std::function<void()>& handler) { TApplication::Guard(handler); };
    // The material library gives up its graphics handles whenever the viewer releases its
    // graphics.
    SceneViewer1->OnGraphicsReleasing = [this] { MaterialLibrary1->ReleaseGraphicsHandles(); };
    PlaceViewer(*SceneViewer1, *SceneViewerHost);

    Cadencer1 = std::make_unique<TCadencer>();
    Cadencer1->SetScene(Scene1.get());
    Cadencer1->Enabled = true;
    // The sleep length of -1 holds only until FormCreate sets it to 30.
    Cadencer1->SleepLength = -1;
    Cadencer1->TimeMultiplier = 1;
    // This lets the application's queue run inside a step, where motor commands can arrive.
    Cadencer1->ProcessMessages = [] { TApplication::Instance().ProcessMessages(); };
}

void TFormKZMV507::AttachHandlers() {
    SceneViewerHost->OnMouseDown = [this](TMouseButton button, TShiftState shift, int x, int y) {
        SceneViewer1MouseDown(button, shift, x, y);
    };
    SceneViewerHost->OnMouseMove = [this](TShiftState shift, int x, int y) { SceneViewer1MouseMove(shift, x, y); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Cadencer1->OnProgress = [this](TCadencer&, const TProgressTimes&) { Cadencer1Progress(); };
    CheckBox1->OnClick = [this] { CheckBox1Click(); };
    SpinEdit1->OnChange = [this] { SpinEdit1Change(); };
    Button1->OnClick = [this] { Button1Click(); };
    Actor1->OnFrameChanged = [this](TActor&) { Actor1FrameChanged(); };
    Actor1->OnEndFrameReached = [this](TActor&) { Actor1EndFrameReached(); };
    // Each message is recorded before it is handled, so that one whose handling fails (an
    // error box) counts as handled as well.
    SetMessageHandler(MotorCommandMessage, [this](std::int32_t motor, std::int32_t setting) {
        motorState_.Record(motor, setting);
        HandleMotorCommand(motor, setting);
    });
    SceneViewerHost->OnMouseWheel = [this](TShiftState shift, int delta, int x, int y) {
        SceneViewer1MouseWheel(shift, delta, x, y);
    };
    OnKeyDown = [this](TKeyCode key, TShiftState shift) { FormKeyDown(key, shift); };
    // The state is there from the start: nothing received yet.
    PublishMotorState();
    // The clock steps as soon as possible, one step after another through the message queue.
    TApplication::Instance().Post([this] { StepClock(); });
}

// AttachHandlers starts this chain, and each run posts the next step.
void TFormKZMV507::StepClock() {
    Cadencer1->Step();
    // Commands are handled inside the step (its queue run) or between steps; once per step
    // the state goes out, so the last command of a burst is published by the next step.
    PublishMotorState();
    // Posting instead of looping returns to the queue between steps, so other messages are handled
    // in between.
    TApplication::Instance().Post([this] { StepClock(); });
}

void TFormKZMV507::PublishMotorState() {
    // An unchanged state is not sent again.
    if (!motorState_.Changed()) return;
    const TMotorStateValues values = motorState_.TakeValues();
    PublishIntegers(kzmv507::MotorStateProperty, values);
}

void TFormKZMV507::FormCreate() {
    ChangeToExecutableFolder();
    LoadFigure(*Actor1);
    // This is reached only if LoadFigure returns; if it throws, the flag stays false.
    figureLoaded_ = true;
    AppendReferenceFrame(*Actor1);
    // "walkhm" is also stored as HomeAnimationName, which Actor1EndFrameReached selects again when
    // another animation ends.
    AnimationControler1->SetAnimationName("walkhm");
    Actor1->AnimationMode = TActorAnimationMode::aamNone;
    HomeAnimationName = "walkhm";
    Cadencer1->SleepLength = 30;
    // The stored indices match the face composed next, so the channel reads 5 and 1 as the current
    // face.
    FaceBaseIndex = 5;
    FaceStripIndex = 1;
    ComposeFace(5, 1);
}

void TFormKZMV507::HandleMotorCommand(std::int32_t motor, std::int32_t setting) {
    // The shared handler gets only the targets: the skeleton, the actor's position, the face
    // indices and ComposeFace.
    kzmv::HandleMotorCommand(motor, setting, *motorTargets_);
}

}  // namespace kzmv
