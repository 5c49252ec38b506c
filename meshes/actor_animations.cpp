/*
 * Keeps an actor's named animations and the controllers that blend extra frame ranges into it.
 * TActorAnimations owns its items through unique_ptr, and each item refers back to the collection
 * and through it to the owning actor, whose frame counts bound the item's range. The actor looks
 * items up by case-insensitive name or by the frame they cover. A controller attaches to one actor
 * at a time through SetActor, which pairs DetachController and AttachController. During a skeleton
 * draw the actor asks each attached controller to fill a blend entry, and TAnimationControler
 * turns its named animation and ratio into a frame pair and lerp factor.
 */
#include "meshes/actor_animations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/exceptions.h"
#include "meshes/actor.h"
#include "skeleton/skeleton.h"

namespace kzmv {

// ---- TActorAnimation --------------------------------------------------------------------

TActorAnimation::~TActorAnimation() {
    TActor& actor = collection_.Owner();
    // The actor must not keep a queue pointing at a destroyed item.
    if (actor.QueuedAnimation == this) actor.QueuedAnimation = nullptr;
}

int TActorAnimation::AvailableFrameCount() const {
    // A none reference has no frames to bound the range.
    Assert(reference_ != TActorAnimationReference::aarNone);
    return collection_.Owner().FrameCountFor(reference_);
}

namespace {

int ClampFrame(int value, int count) {
    if (value < 0) return 0;
    // With count 10, 15 becomes 9; with count 0 any value of 0 or more becomes -1, while negatives
    // still become 0.
    if (value >= count) return count - 1;
    return value;
}

}  // namespace

void TActorAnimation::SetStartFrame(int value) {
    startFrame_ = ClampFrame(value, AvailableFrameCount());
    // Each setter moves the other end so start never exceeds end.
    if (endFrame_ < startFrame_) endFrame_ = startFrame_;
}

void TActorAnimation::SetEndFrame(int value) {
    endFrame_ = ClampFrame(value, AvailableFrameCount());
    if (startFrame_ > endFrame_) startFrame_ = endFrame_;
}

void TActorAnimation::SetReference(TActorAnimationReference value) {
    if (value == reference_) return;
    reference_ = value;
    // Both ends are re-clamped to the new count: 20..40 under a reference with 30 frames becomes
    // 20..29.
    SetStartFrame(startFrame_);
    SetEndFrame(endFrame_);
}

// A linear search; -1 when the item is not in the collection.
int TActorAnimation::Index() const { return collection_.IndexOf(*this); }

std::string TActorAnimation::DisplayName() const {
    // Index 2 named walk over frames 10..20 reads "2 - walk [10 - 20]".
    return std::to_string(Index()) + " - " + Name + " [" + std::to_string(startFrame_) + " - " +
           std::to_string(endFrame_) + "]";
}

void TActorAnimation::Assign(const TActorAnimation& other) {
    // Fields are copied directly, without clamping to this actor's frame counts.
    Name = other.Name;
    startFrame_ = other.startFrame_;
    endFrame_ = other.endFrame_;
    reference_ = other.reference_;
}

// ---- TActorAnimations -------------------------------------------------------------------

TActorAnimation& TActorAnimations::AppendAnimation() {
    items_.push_back(std::make_unique<TActorAnimation>(*this));
    return *items_.back();
}

void TActorAnimations::Delete(int index) {
    Assert(index >= 0 && index < Count());
    // The item leaves the collection before it is destroyed, so the queue is cleared while
    // the collection already looks as it will.
    auto item = std::move(items_[index]);
    items_.erase(items_.begin() + index);
}

void TActorAnimations::Clear() {
    while (!items_.empty()) Delete(Count() - 1);
}

void TActorAnimations::Assign(const TActorAnimations& other) {
    // Self-assignment would otherwise clear both sides before copying.
    if (&other == this) return;
    Clear();
    for (const auto& item : other.items_) AppendAnimation().Assign(*item);
}

namespace {

// Letters A to Z match without regard to case; every other character must be equal.
bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

TActorAnimation* TActorAnimations::FindByName(const std::string& name) const {
    // The first match in list order wins, so a later name that differs only in case is never
    // found.
    for (const auto& item : items_)
        if (SameNameIgnoringAsciiCase(item->Name, name)) return item.get();
    return nullptr;
}

TActorAnimation* TActorAnimations::FindCovering(int frame, TActorAnimationReference reference) const {
    for (const auto& item : items_)
        if (item->StartFrame() <= frame && frame <= item->EndFrame() && item->Reference() == reference)
            return item.get();
    return nullptr;
}

int TActorAnimations::IndexOf(const TActorAnimation& item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].get() == &item) return i;
    return -1;
}

// ---- Controllers ------------------------------------------------------------------------

TBaseAnimationControler::~TBaseAnimationControler() { SetActor(nullptr); }

// A change signals the actor only while attached.
void TBaseAnimationControler::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    if (actor_ != nullptr) ControllerChanged();
}

// The old actor is left before the new one is joined, and the change is signalled only to the new
// one.
void TBaseAnimationControler::SetActor(TActor* actor) {
    if (actor == actor_) return;
    if (actor_ != nullptr) actor_->DetachController(*this);
    actor_ = actor;
    if (actor_ != nullptr) {
        actor_->AttachController(*this);
        ControllerChanged();
    }
}

void TBaseAnimationControler::RemovalNotice(TComponent& component) {
    if (&component == actor_) {
        // The actor is going away: drop the link without asking it for anything.
        actor_ = nullptr;
    }
}

void TBaseAnimationControler::ControllerChanged() {
    if (actor_ != nullptr) actor_->SignalChange();
}

// The base controller contributes no blend entry.
bool TBaseAnimationControler::FillBlendEntry(TFrameBlendEntry&) { return false; }

void TAnimationControler::SetAnimationName(const std::string& name) {
    if (name == animationName_) return;
    animationName_ = name;
    ControllerChanged();
}

void TAnimationControler::SetRatio(float value) {
    if (value == ratio_) return;
    // The equality check sees the unclamped value, so setting 2 while the ratio is 1 still signals
    // a change.
    ratio_ = std::clamp(value, 0.0f, 1.0f);
    ControllerChanged();
}

void TAnimationControler::ControllerChanged() {
    // Without an animation name nothing is blended, so no change is signalled.
    if (!animationName_.empty()) TBaseAnimationControler::ControllerChanged();
}

bool TAnimationControler::FillBlendEntry(TFrameBlendEntry& entry) {
    if (!Enabled() || Actor() == nullptr) return false;
    const TActorAnimation* animation = Actor()->Animations().FindByName(animationName_);
    if (animation == nullptr) return false;
    // Exact 0 and 1 pin the range ends with no lerp.
    if (ratio_ == 0) {
        entry.FrameIndex1 = entry.FrameIndex2 = animation->StartFrame();
        entry.LerpFactor = 0;
    } else if (ratio_ == 1) {
        entry.FrameIndex1 = entry.FrameIndex2 = animation->EndFrame();
        entry.LerpFactor = 0;
    } else {
        // Start 10, end 20 and ratio 0.25 give frame 12.5, so frames 12 and 13 with lerp 0.5.
        const float frame =
            static_cast<float>(animation->EndFrame() - animation->StartFrame()) * ratio_ + animation->StartFrame();
        const int whole = static_cast<int>(std::trunc(frame));
        entry.FrameIndex1 = whole;
        entry.FrameIndex2 = whole + 1;
        entry.LerpFactor = frame - static_cast<float>(whole);
    }
    entry.Weight = 1.0f;
    entry.ExternalRotations = nullptr;
    entry.ExternalQuaternions = nullptr;
    return true;
}

}  // namespace kzmv
