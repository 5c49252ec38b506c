/*
 * Steps an actor through numbered frames of either morph targets or stored skeleton frames, chosen
 * by Reference. AdvanceTime turns elapsed time into a fractional frame delta using Interval. Once
 * the delta passes a whole frame, it applies any queued animation, steps with AdvanceFrames (which
 * asks FollowingFrameIndex for each step according to AnimationMode) and keeps the remainder. At
 * draw time EmitGeometry calls ApplyFrame with the following frame; that blends current and next
 * frames by the delta, and for skeletons mixes in blend entries from attached controllers.
 * Controllers are held as raw pointers and kept in step through free notifications both ways.
 */
#include "meshes/actor.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/exceptions.h"
#include "meshes/mesh_objects.h"
#include "skeleton/skeleton.h"

namespace kzmv {

TActor::TActor() {
    SetDirectDraw(true);
    FrameInterpolation = TActorFrameInterpolation::afpLinear;
    AnimationMode = TActorAnimationMode::aamNone;
    Interval = 100;
}

// Each SetActor(nullptr) ends in DetachController removing that controller from controllers_, so
// the loop ends once every controller has let go.
TActor::~TActor() {
    // Controllers lose their actor before it goes; they are not owned here.
    while (!controllers_.empty()) controllers_.back()->SetActor(nullptr);
    // The queue is cleared before the animations it may point into are destroyed.
    QueuedAnimation = nullptr;
    animations_.Clear();
}

// ---- frame count and setters ------------------------------------------------------------

int TActor::FrameCountFor(TActorAnimationReference reference) const {
    // Morph frames are the mesh objects' common morph target count, skeleton frames the stored
    // frame count.
    switch (reference) {
        case TActorAnimationReference::aarMorph: return MeshObjects().CommonMorphTargetCount();
        case TActorAnimationReference::aarSkeleton: return Skeleton().StoredFrames.Count();
        case TActorAnimationReference::aarNone: return 0;
    }
    // Reached only for a value outside the three enumerators.
    Assert(false);
    return 0;
}

int TActor::AvailableFrameCount() const { return FrameCountFor(Reference); }

void TActor::FireEvent(const TNotifyEvent& event) {
    if (event) event(*this);
}

void TActor::SetCurrentFrame(int value) {
    // Setting the same frame skips the delta reset, the mode turn and the event.
    if (value == currentFrame_) return;
    const int last = AvailableFrameCount() - 1;
    // With 10 frames, 12 becomes 9 and -3 becomes 0; with no frames last is -1, so any value of 0
    // or more becomes -1.
    currentFrame_ = value > last ? last : (value < 0 ? 0 : value);
    CurrentFrameDelta = 0;
    // Play-once stops on reaching the end frame; the bounce modes flip direction at the range
    // ends, which FollowingFrameIndex then follows.
    switch (AnimationMode) {
        case TActorAnimationMode::aamPlayOnce:
            if (currentFrame_ == endFrame_) AnimationMode = TActorAnimationMode::aamNone;
            break;
        case TActorAnimationMode::aamBounceForward:
            if (currentFrame_ == endFrame_) AnimationMode = TActorAnimationMode::aamBounceBackward;
            break;
        case TActorAnimationMode::aamBounceBackward:
            if (currentFrame_ == startFrame_) AnimationMode = TActorAnimationMode::aamBounceForward;
            break;
        default: break;
    }
    InvalidateStructure();
    FireEvent(OnFrameChanged);
}

// An invalid value is ignored, but both follow-up checks still run: start 5 with end 3 and current
// 2 gives end 5 and current 5.
void TActor::SetStartFrame(int value) {
    if (value >= 0 && value < AvailableFrameCount() && value != startFrame_) startFrame_ = value;
    if (endFrame_ < startFrame_) endFrame_ = startFrame_;
    if (currentFrame_ < startFrame_) SetCurrentFrame(startFrame_);
}

// Unlike SetStartFrame, this never moves the start frame.
void TActor::SetEndFrame(int value) {
    if (value >= 0 && value < AvailableFrameCount() && value != endFrame_) endFrame_ = value;
    if (currentFrame_ > endFrame_) SetCurrentFrame(endFrame_);
}

void TActor::SetOptions(TActorOptions options) {
    if (options == options_) return;
    options_ = options;
    InvalidateStructure();
}

void TActor::SetOverlaySkeleton(bool on) {
    if (on == OverlaySkeleton) return;
    OverlaySkeleton = on;
    SignalChange();
}

// ---- stepping ---------------------------------------------------------------------------

int TActor::FollowingFrameIndex() {
    // Every declared mode is at or below aamLoopBackward, so a queued animation's start frame is
    // always the next frame and the blend heads toward it.
    if (QueuedAnimation != nullptr && AnimationMode <= TActorAnimationMode::aamLoopBackward)
        return QueuedAnimation->StartFrame();
    switch (AnimationMode) {
        case TActorAnimationMode::aamNone:
        // Stops at the end: with end 9 and current 9 the result is 9.
        case TActorAnimationMode::aamPlayOnce: return std::min(currentFrame_ + 1, endFrame_);
        case TActorAnimationMode::aamLoop:
        case TActorAnimationMode::aamBounceForward: {
            if (currentFrame_ + 1 <= endFrame_) return currentFrame_ + 1;
            // Past the end it wraps by the overshoot: start 2, end 9, current 9 gives 2, current
            // 11 gives 4. Bounce-forward has normally been turned backward on reaching the end.
            const int wrapped = startFrame_ + (currentFrame_ - endFrame_);
            return wrapped > endFrame_ ? endFrame_ : wrapped;
        }
        case TActorAnimationMode::aamBounceBackward:
        case TActorAnimationMode::aamLoopBackward: {
            if (currentFrame_ - 1 >= startFrame_) return currentFrame_ - 1;
            // Mirrors the forward wrap: start 2, end 9, current 2 gives 9.
            const int wrapped = endFrame_ - (startFrame_ - currentFrame_);
            return wrapped < startFrame_ ? startFrame_ : wrapped;
        }
    }
    Assert(false);
    return currentFrame_;
}

void TActor::AdvanceFrames(int count) {
    while (count > 0) {
        SetCurrentFrame(FollowingFrameIndex());
        --count;
        // The events fire after every step that lands on an end, so three steps held at the end
        // frame fire OnEndFrameReached three times.
        if (OnEndFrameReached && currentFrame_ == endFrame_) OnEndFrameReached(*this);
        if (OnStartFrameReached && currentFrame_ == startFrame_) OnStartFrameReached(*this);
    }
}

void TActor::AdvanceTime(const TProgressTimes& times) {
    TBaseMesh::AdvanceTime(times);
    if (AnimationMode == TActorAnimationMode::aamNone || Interval <= 0 || startFrame_ == endFrame_ ||
        AvailableFrameCount() <= 1)
        return;
    // Seconds times 1000 over milliseconds per frame: deltaTime 0.25 with Interval 100 adds 2.5,
    // so a delta of 0 reaches 2.5, two frames are stepped and 0.5 remains.
    const long double step = static_cast<long double>(times.deltaTime) * 1000.0L / Interval;
    CurrentFrameDelta = static_cast<float>(static_cast<long double>(CurrentFrameDelta) + step);
    if (CurrentFrameDelta > 1.0f) {
        // Applying the queue goes through SetCurrentFrame, which zeroes the delta when the frame
        // changes, so that pass lands on the animation's start frame and steps no further.
        if (QueuedAnimation != nullptr) {
            SelectAnimation(QueuedAnimation, false);
            QueuedAnimation = nullptr;
        }
        // Whole and fraction are taken before stepping because each SetCurrentFrame zeroes
        // CurrentFrameDelta; the fraction is written back afterwards.
        const float whole = std::trunc(CurrentFrameDelta);
        const float fraction = CurrentFrameDelta - whole;
        AdvanceFrames(static_cast<int>(whole));
        CurrentFrameDelta = fraction;
        InvalidateStructure();
    } else if (FrameInterpolation == TActorFrameInterpolation::afpLinear) {
        InvalidateStructure();
    }
}

void TActor::SelectAnimation(TActorAnimation* animation, bool smooth) {
    if (animation == nullptr) return;
    // A smooth selection only queues; zeroing the delta starts the blend toward the queued start
    // frame from its beginning.
    if (smooth) {
        QueuedAnimation = animation;
        CurrentFrameDelta = 0;
        return;
    }
    // Reference is set first so the setters check frames against the new reference's count; start
    // goes before end so end is pushed up to a higher start.
    Reference = animation->Reference();
    SetStartFrame(animation->StartFrame());
    SetEndFrame(animation->EndFrame());
    SetCurrentFrame(startFrame_);
}

void TActor::SelectAnimation(const std::string& name, bool smooth) {
    SelectAnimation(animations_.FindByName(name), smooth);
}

std::string TActor::AnimationNameAtCurrentFrame() const {
    // The first animation in list order that covers the current frame under the same reference
    // wins; none gives an empty name.
    const TActorAnimation* covering = animations_.FindCovering(currentFrame_, Reference);
    return covering != nullptr ? covering->Name : std::string();
}

// ---- controllers ------------------------------------------------------------------------

void TActor::AttachController(TBaseAnimationControler& controller) {
    controllers_.push_back(&controller);
    // The free notification makes RemovalNotice drop the pointer if the controller is destroyed
    // while attached.
    controller.FreeNotification(*this);
}

void TActor::DetachController(TBaseAnimationControler& controller) {
    Assert(!controllers_.empty());
    // Removes every copy of the pointer.
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), &controller), controllers_.end());
    controller.RemoveFreeNotification(*this);
}

void TActor::RemovalNotice(TComponent& component) {
    // A controller being destroyed is dropped without being called back.
    controllers_.erase(std::remove(controllers_.begin(), controllers_.end(), &component), controllers_.end());
    TBaseMesh::RemovalNotice(component);
}

// ---- drawing ----------------------------------------------------------------------------

void TActor::ApplyFrame(int next) {
    TSkeleton& skeleton = Skeleton();
    // Either path below returns without touching the meshes when the frames are out of range.
    switch (Reference) {
        case TActorAnimationReference::aarMorph: {
            // As with stored frames below: plainly written frames outside the targets (the
            // range 0 .. -1 a load leaves without targets, walked backwards) show nothing
            // rather than fail on every pass.
            const int targets = MeshObjects().CommonMorphTargetCount();
            if (next < 0 || next >= targets || currentFrame_ < 0 || currentFrame_ >= targets) return;
            // Linear interpolation blends current toward next by CurrentFrameDelta; otherwise only
            // the current target is shown.
            if (FrameInterpolation == TActorFrameInterpolation::afpLinear)
                MeshObjects().BlendMorphTargets(currentFrame_, next, CurrentFrameDelta);
            else
                MeshObjects().ShowMorphTarget(currentFrame_);
            return;
        }
        case TActorAnimationReference::aarSkeleton: {
            const int stored = skeleton.StoredFrames.Count();
            if (stored == 0) return;
            // Frames written plainly (model data changes, copies) may lie outside the stored
            // frames; such a pass leaves the active frame as it is rather than read past them.
            const bool inRange = currentFrame_ >= 0 && currentFrame_ < stored && next < stored;
            if (!controllers_.empty()) {
                // Slot 0 is the actor's own playback, plus one slot per controller. Only
                // controllers returning true take a slot, so three controllers with one disabled
                // give four slots, three filled.
                std::vector<TFrameBlendEntry> entries(controllers_.size() + 1);
                // Without a next frame or interpolation the actor's entry holds the current frame
                // with no lerp.
                if (next >= 0 && FrameInterpolation == TActorFrameInterpolation::afpLinear)
                    entries[0] = {currentFrame_, next, CurrentFrameDelta, 1.0f};
                else
                    entries[0] = {currentFrame_, currentFrame_, 0.0f, 1.0f};
                std::size_t filled = 1;
                for (TBaseAnimationControler* controller : controllers_)
                    if (controller->FillBlendEntry(entries[filled])) ++filled;
                entries.resize(filled);
                // One out-of-range entry skips the whole blend, leaving the active frame as it
                // was.
                const bool entriesInRange = std::all_of(entries.begin(), entries.end(), [&](const auto& e) {
                    return e.FrameIndex1 >= 0 && e.FrameIndex1 < stored && e.FrameIndex2 >= 0 && e.FrameIndex2 < stored;
                });
                if (entriesInRange) skeleton.BlendEntriesIntoActive(entries);
            } else if (next >= 0 && inRange) {
                if (FrameInterpolation == TActorFrameInterpolation::afpLinear)
                    skeleton.BlendFramesIntoActive(currentFrame_, next, CurrentFrameDelta);
                else
                    skeleton.ActivateStoredFrame(*skeleton.StoredFrames.FrameAt(currentFrame_));
            }
            // Meshes are deformed even when the active frame was left unchanged, with normals
            // normalized when the option bit is set.
            skeleton.DeformMeshes((options_ & aoSkeletonNormalizeNormals) != 0);
            return;
        }
        case TActorAnimationReference::aarNone: return;
    }
}

void TActor::EmitGeometry(TRenderContextInfo& rci) {
    // The frame is applied just before the base mesh draws, so the drawn geometry reflects the
    // latest delta.
    ApplyFrame(FollowingFrameIndex());
    TBaseMesh::EmitGeometry(rci);
    if (OverlaySkeleton) {
        // Depth testing is off so the bones show through the skin; the pushed enable bits restore
        // it afterwards.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_DEPTH_TEST);
        Skeleton().RootBoneList.DrawBones();
        glPopAttrib();
    }
}

// ---- model data -------------------------------------------------------------------------

void TActor::ModelDataChanged() {
    startFrame_ = 0;
    // The range becomes the whole frame count under the current reference; with no frames the end
    // is -1.
    endFrame_ = AvailableFrameCount() - 1;
    currentFrame_ = 0;
    FireEvent(OnFrameChanged);
    TBaseMesh::ModelDataChanged();
}

void TActor::PrepareCachedDrawing(TRenderContextInfo&) {}

void TActor::LoadModelFromStream(const std::string& fileName, TStream& stream) {
    // An empty name returns before anything is cleared.
    if (fileName.empty()) return;
    QueuedAnimation = nullptr;
    animations_.Clear();
    TBaseMesh::LoadModelFromStream(fileName, stream);
}

void TActor::CopyFrom(const TBaseMesh& source) {
    if (&source == this) return;
    TBaseMesh::CopyFrom(source);
    const auto* other = dynamic_cast<const TActor*>(&source);
    // A source that is not an actor contributes only the base mesh's data.
    if (other == nullptr) return;
    QueuedAnimation = nullptr;
    animations_.Assign(other->animations_);
    AnimationMode = other->AnimationMode;
    CopyAnimationStateFrom(other);
}

void TActor::CopyAnimationStateFrom(const TActor* other) {
    if (other == nullptr) return;
    // Frames are taken only when below this actor's count, counted under this actor's Reference
    // before it is overwritten below.
    if (other->startFrame_ < AvailableFrameCount()) startFrame_ = other->startFrame_;
    if (other->endFrame_ < AvailableFrameCount()) endFrame_ = other->endFrame_;
    Reference = other->Reference;
    if (other->currentFrame_ < AvailableFrameCount()) currentFrame_ = other->currentFrame_;
    CurrentFrameDelta = other->CurrentFrameDelta;
    AnimationMode = other->AnimationMode;
    FrameInterpolation = other->FrameInterpolation;
    // The other actor's pointer belongs to its own collection, so the match is found by name in
    // this one.
    QueuedAnimation =
        other->QueuedAnimation != nullptr ? animations_.FindByName(other->QueuedAnimation->Name) : nullptr;
    // The active skeleton frame is copied only when both skeletons have stored frames.
    if (Skeleton().StoredFrames.Count() > 0 && other->Skeleton().StoredFrames.Count() > 0)
        Skeleton().CopyActiveFrameFrom(const_cast<TSkeleton&>(other->Skeleton()));
}

}  // namespace kzmv
