#include <gtest/gtest.h>

#include <memory>

#include "platform/components.h"

namespace kzmv {
namespace {

// Holds a link to another component and empties it when that one is destroyed.
class Holder : public TComponent {
public:
    void Link(TComponent* target) {
        if (target_ != nullptr) target_->RemoveFreeNotification(*this);
        target_ = target;
        if (target_ != nullptr) target_->FreeNotification(*this);
    }
    TComponent* target_ = nullptr;
    int notices = 0;

protected:
    void RemovalNotice(TComponent& component) override {
        ++notices;
        if (&component == target_) target_ = nullptr;
    }
};

TEST(Components, LinkToDestroyedComponentBecomesEmpty) {
    Holder holder;
    auto target = std::make_unique<Holder>();
    holder.Link(target.get());
    holder.Link(target.get());  // asking twice registers once
    target.reset();
    EXPECT_EQ(holder.target_, nullptr);
    EXPECT_EQ(holder.notices, 1);
}

TEST(Components, WithdrawnNoticeIsNotSent) {
    Holder holder;
    auto target = std::make_unique<Holder>();
    holder.Link(target.get());
    holder.Link(nullptr);
    target.reset();
    EXPECT_EQ(holder.notices, 0);
}

TEST(Components, ListenerDestroyedFirstLeavesNoDanglingLink) {
    auto target = std::make_unique<Holder>();
    {
        Holder holder;
        holder.Link(target.get());
    }
    // The link runs both ways: the target heard that the holder went away, and destroying
    // the target afterwards must not reach the holder (the sanitizer build checks that).
    EXPECT_EQ(target->notices, 1);
    target.reset();
}

}  // namespace
}  // namespace kzmv
