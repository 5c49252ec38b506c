#include "platform/components.h"

#include <algorithm>

namespace kzmv {

namespace {

void Unlink(std::vector<TComponent*>& list, TComponent* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

TComponent::~TComponent() {
    // Each listener is unlinked before it hears, so a listener that unregisters itself from
    // inside its notice finds nothing left to do.
    while (!listeners_.empty()) {
        TComponent* listener = listeners_.back();
        listeners_.pop_back();
        Unlink(listener->listeners_, this);
        listener->RemovalNotice(*this);
    }
}

void TComponent::FreeNotification(TComponent& listener) {
    if (&listener == this) return;
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) {
        listeners_.push_back(&listener);
        listener.listeners_.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent& listener) {
    Unlink(listeners_, &listener);
    Unlink(listener.listeners_, this);
}

void TComponent::RemovalNotice(TComponent&) {}

}  // namespace kzmv
