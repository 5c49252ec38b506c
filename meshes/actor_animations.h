#pragma once
// Named frame ranges of an actor, and the controllers that blend further ranges in.
#include <memory>
#include <string>
#include <vector>

#include "platform/components.h"

namespace kzmv {

class TActor;
struct TFrameBlendEntry;

enum class TActorAnimationReference : std::uint8_t { aarMorph = 0, aarSkeleton = 1, aarNone = 2 };

class TActorAnimations;

class TActorAnimation {
public:
    explicit TActorAnimation(TActorAnimations& collection) : collection_(collection) {}
    ~TActorAnimation();

    std::string Name;
    int StartFrame() const { return startFrame_; }
    int EndFrame() const { return endFrame_; }
    TActorAnimationReference Reference() const { return reference_; }
    // Clamped to 0 .. AvailableFrameCount - 1; the other end follows when crossed.
    void SetStartFrame(int value);
    void SetEndFrame(int value);
    // Re-clamps the range to the new reference's frame count.
    void SetReference(TActorAnimationReference value);
    // Frames of the owning actor under this animation's reference.
    int AvailableFrameCount() const;
    // "%d - %s [%d - %d]": index, name, start and end.
    std::string DisplayName() const;
    int Index() const;
    // Plain copy of name, range and reference, without clamping.
    void Assign(const TActorAnimation& other);

private:
    TActorAnimations& collection_;
    int startFrame_ = 0;
    int endFrame_ = 0;
    TActorAnimationReference reference_ = TActorAnimationReference::aarMorph;
};

class TActorAnimations {
public:
    explicit TActorAnimations(TActor& owner) : owner_(owner) {}

    TActor& Owner() const { return owner_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TActorAnimation& Item(int index) const { return *items_[index]; }
    // A new item at the end: empty name, frames 0, morph reference.
    TActorAnimation& AppendAnimation();
    void Delete(int index);
    void Clear();
    // Replaces every item by a copy of the other collection's items.
    void Assign(const TActorAnimations& other);
    // First item whose name matches, letters A to Z compared without regard to case.
    TActorAnimation* FindByName(const std::string& name) const;
    // First item whose range holds the frame, under the same reference.
    TActorAnimation* FindCovering(int frame, TActorAnimationReference reference) const;
    int IndexOf(const TActorAnimation& item) const;

private:
    TActor& owner_;
    std::vector<std::unique_ptr<TActorAnimation>> items_;
};

class TBaseAnimationControler : public TComponent {
public:
    TBaseAnimationControler() = default;
    ~TBaseAnimationControler() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    TActor* Actor() const { return actor_; }
    void SetActor(TActor* actor);

    virtual void ControllerChanged();
    // Fills an entry for the actor's blend; false when it has nothing to add.
    virtual bool FillBlendEntry(TFrameBlendEntry& entry);

protected:
    void RemovalNotice(TComponent& component) override;

private:
    bool enabled_ = true;
    TActor* actor_ = nullptr;
};

class TAnimationControler : public TBaseAnimationControler {
public:
    const std::string& AnimationName() const { return animationName_; }
    void SetAnimationName(const std::string& name);
    float Ratio() const { return ratio_; }
    // Compared unclamped, stored clamped to 0 .. 1.
    void SetRatio(float value);

    void ControllerChanged() override;
    bool FillBlendEntry(TFrameBlendEntry& entry) override;

private:
    std::string animationName_;
    float ratio_ = 0;
};

}  // namespace kzmv
