#pragma once
// The actor: a base mesh with numbered frames, a playing mode stepped by the clock, named
// animations, controllers that blend further frame ranges in, and the bone overlay.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meshes/actor_animations.h"
#include "meshes/base_mesh.h"

namespace kzmv {

enum class TActorFrameInterpolation : std::uint8_t { afpNone = 0, afpLinear = 1 };

enum class TActorAnimationMode : std::uint8_t {
    aamNone = 0,
    aamPlayOnce = 1,
    aamLoop = 2,
    aamBounceForward = 3,
    aamBounceBackward = 4,
    aamLoopBackward = 5,
};

enum TActorOption : std::uint8_t { aoSkeletonNormalizeNormals = 1 << 0 };
using TActorOptions = std::uint8_t;

class TActor : public TBaseMesh {
public:
    using TNotifyEvent = std::function<void(TActor& sender)>;

    TActor();
    ~TActor() override;

    // ---- frames ----
    int StartFrame() const { return startFrame_; }
    int EndFrame() const { return endFrame_; }
    int CurrentFrame() const { return currentFrame_; }
    // Taken only inside 0 .. AvailableFrameCount - 1; the current frame follows the range.
    void SetStartFrame(int value);
    void SetEndFrame(int value);
    // Clamped, resets the delta, turns the playing mode, fires OnFrameChanged.
    void SetCurrentFrame(int value);

    TActorAnimationReference Reference = TActorAnimationReference::aarMorph;
    float CurrentFrameDelta = 0;
    TActorFrameInterpolation FrameInterpolation = TActorFrameInterpolation::afpLinear;
    TActorAnimationMode AnimationMode = TActorAnimationMode::aamNone;
    int Interval = 100;  // milliseconds per frame
    TActorOptions Options() const { return options_; }
    void SetOptions(TActorOptions options);
    void SetOverlaySkeleton(bool on);

    TNotifyEvent OnFrameChanged;
    TNotifyEvent OnEndFrameReached;
    TNotifyEvent OnStartFrameReached;

    TActorAnimations& Animations() { return animations_; }
    const TActorAnimations& Animations() const { return animations_; }
    // Set by a smooth SelectAnimation, consumed by the next frame step.
    TActorAnimation* QueuedAnimation = nullptr;

    // Frames under the current Reference.
    int AvailableFrameCount() const;
    int FrameCountFor(TActorAnimationReference reference) const;
    int FollowingFrameIndex();
    void AdvanceFrames(int count);
    void SelectAnimation(TActorAnimation* animation, bool smooth);
    void SelectAnimation(const std::string& name, bool smooth);
    std::string AnimationNameAtCurrentFrame() const;

    // Kept by the controllers themselves through their Actor setter.
    void AttachController(TBaseAnimationControler& controller);
    void DetachController(TBaseAnimationControler& controller);
    int ControllerCount() const { return static_cast<int>(controllers_.size()); }

    void CopyAnimationStateFrom(const TActor* other);
    // The base mesh's copy; from another actor also its animations, mode and frame state.
    void CopyFrom(const TBaseMesh& source) override;

    void AdvanceTime(const TProgressTimes& times) override;
    void EmitGeometry(TRenderContextInfo& rci) override;
    void ModelDataChanged() override;
    void PrepareCachedDrawing(TRenderContextInfo& rci) override;
    void LoadModelFromStream(const std::string& fileName, TStream& stream) override;

protected:
    void RemovalNotice(TComponent& component) override;

private:
    void ApplyFrame(int next);
    void FireEvent(const TNotifyEvent& event);

    int startFrame_ = 0;
    int endFrame_ = 0;
    int currentFrame_ = 0;
    TActorOptions options_ = aoSkeletonNormalizeNormals;
    TActorAnimations animations_{*this};
    std::vector<TBaseAnimationControler*> controllers_;
};

}  // namespace kzmv
