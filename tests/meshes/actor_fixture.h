#pragma once
// An actor placed in a scene whose frames are stored skeleton frames, with its events and the
// scene's repaint requests written down.
#include <memory>
#include <string>
#include <vector>

#include "meshes/actor.h"
#include "platform/scene/scene_objects.h"

namespace kzmv::testing {

class CountingViewer : public TSceneViewerLink {
public:
    void SceneChanged() override { ++changes; }
    int changes = 0;
};

struct ActorInScene {
    TScene scene;
    CountingViewer viewer;
    TActor& actor;
    // "F<n>": OnFrameChanged at frame n; "E<n>": OnEndFrameReached; "S<n>": OnStartFrameReached.
    std::vector<std::string> events;

    explicit ActorInScene(int storedFrames) : actor(scene.Objects().AddChild(std::make_unique<TActor>())) {
        scene.AddViewer(viewer);
        actor.Reference = TActorAnimationReference::aarSkeleton;
        for (int i = 0; i < storedFrames; ++i) actor.Skeleton().StoredFrames.AddFrame();
        actor.OnFrameChanged = [this](TActor& a) { events.push_back("F" + std::to_string(a.CurrentFrame())); };
        actor.OnEndFrameReached = [this](TActor& a) { events.push_back("E" + std::to_string(a.CurrentFrame())); };
        actor.OnStartFrameReached = [this](TActor& a) { events.push_back("S" + std::to_string(a.CurrentFrame())); };
    }

    // Range and frame through the setters, then the mode, then a clean record.
    void Place(int start, int end, int current, TActorAnimationMode mode) {
        actor.SetEndFrame(end);
        actor.SetStartFrame(start);
        actor.SetEndFrame(end);
        actor.SetCurrentFrame(current);
        actor.AnimationMode = mode;
        actor.CurrentFrameDelta = 0;
        events.clear();
        viewer.changes = 0;
    }

    TActorAnimation& AddAnimation(const std::string& name, int start, int end,
                                  TActorAnimationReference reference = TActorAnimationReference::aarSkeleton) {
        TActorAnimation& animation = actor.Animations().AppendAnimation();
        animation.Name = name;
        animation.SetReference(reference);
        animation.SetEndFrame(end);
        animation.SetStartFrame(start);
        return animation;
    }

    void Tick(double seconds) { actor.AdvanceTime({seconds, 0}); }

    std::string Events() const {
        std::string text;
        for (const std::string& event : events) text += (text.empty() ? "" : " ") + event;
        return text;
    }
};

}  // namespace kzmv::testing
