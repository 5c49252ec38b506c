/*
 * Builds the figure's scene object by object and loads its model from embedded resources.
 * BuildFigureScene adds each object as a child of the scene's root, in the order it is drawn, and
 * keeps a link to it in the returned TFigureScene. LoadFigure must run before
 * AppendReferenceFrame, which adds to the model that LoadFigure loaded.
 */
#include "figure/figure_scene.h"

#include "platform/pictures/picture_files.h"
#include "platform/resources.h"
#include "platform/scene/materials.h"

namespace kzmv {

TFigureScene BuildFigureScene(TMaterialLibrary& library) {
    TFigureScene figure;
    figure.Scene = std::make_unique<TScene>();
    TSceneObject& objects = figure.Scene->Objects();

    // Both lights get the same ambient colour, attenuation and cut-off; only their positions
    // differ.
    for (TLightSource** light : {&figure.LightSource1, &figure.LightSource2}) {
        *light = &objects.AddChild(std::make_unique<TLightSource>());
        (*light)->Ambient = {1, 1, 1, 1};
        (*light)->ConstAttenuation = 1;
        (*light)->SpotCutOff = 180;
    }
    figure.LightSource1->Position.SetPoint(100, 100, 100);
    figure.LightSource2->Position.SetPoint(-100, 100, 100);

    // The actor is added empty; its model comes later from LoadFigure, which reads textures
    // through `library`.
    TActor& actor = *(figure.Actor1 = &objects.AddChild(std::make_unique<TActor>()));
    actor.Direction.SetVector(0, 1, 0);
    actor.Up.SetVector(0, -0.0f, -1);
    actor.Scale.SetVector(0.05f, 0.05f, 0.05f);
    actor.FrameInterpolation = TActorFrameInterpolation::afpNone;
    actor.AnimationMode = TActorAnimationMode::aamLoop;
    actor.Interval = 100;
    actor.SetMaterialLibrary(&library);

    // The dummy cube has to exist before the camera below can take it as its target.
    figure.DummyCube1 = &objects.AddChild(std::make_unique<TDummyCube>());
    figure.DummyCube1->CubeSize = 1;

    TXYZGrid& grid = *(figure.XYZGrid1 = &objects.AddChild(std::make_unique<TXYZGrid>()));
    grid.Position.SetPoint(0, -18, 0);
    // The grid is built with its settings but starts hidden.
    grid.Visible = false;
    grid.LineColor = {0.502f, 0.502f, 0.502f, 1};
    grid.XSamplingScale = {-12, 12, 4};
    grid.YSamplingScale.Step = 1;
    grid.ZSamplingScale = {-20, 20, 4};
    grid.SetParts({TGridPart::gpX, TGridPart::gpZ});

    THUDSprite& banner = *(figure.HUDSprite1 = &objects.AddChild(std::make_unique<THUDSprite>()));
    banner.Position.SetPoint(190, 66, 0);
    banner.Width = 378;
    banner.Height = 128;
    // The banner's picture is decoded from the embedded bitmap resource, so no file is needed.
    banner.SetImage(DecodeBitmapBytes(FindResourceBytes("BITMAP", "BANNER")));

    TCamera& camera = *(figure.Camera1 = &objects.AddChild(std::make_unique<TCamera>()));
    camera.Position.SetPoint(CameraStartPosition.x, CameraStartPosition.y, CameraStartPosition.z);
    // Targeting the dummy cube keeps the camera aimed at it wherever the camera is moved.
    camera.SetTargetObject(figure.DummyCube1);
    camera.Up.SetVector(0, 1, -0.0f);
    camera.Direction.SetVector(0, 0, 1);
    camera.FocalLength = 50;
    camera.DepthOfView = 500;
    return figure;
}

// The model's name is what the loader sees as the file name; its bytes come from the resource
// stream.
void LoadFigure(TActor& actor) {
    TResourceStream model("SMDFILE", "belmorismd");
    actor.LoadModelFromStream("belmori.smd", model);
}

void AppendReferenceFrame(TActor& actor) {
    TResourceStream animation("SMDFILE", "walkhmsmd");
    actor.AppendModelFromStream("walkhm.smd", animation);
}

}  // namespace kzmv
