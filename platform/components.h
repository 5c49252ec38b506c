#pragma once
// Components that hold references to each other and must hear when one of them is destroyed:
// a reference to a destroyed component becomes empty.
#include <vector>

namespace kzmv {

class TComponent {
public:
    TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    // Tells every listener that this component goes away.
    virtual ~TComponent();

    // `listener` hears (through its RemovalNotice) when this component is destroyed, and the
    // other way round. Asking twice registers once.
    void FreeNotification(TComponent& listener);
    void RemoveFreeNotification(TComponent& listener);

protected:
    // Called when `component`, one this object asked to hear about, is being destroyed.
    virtual void RemovalNotice(TComponent& component);

private:
    std::vector<TComponent*> listeners_;
};

}  // namespace kzmv
