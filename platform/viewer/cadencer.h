#pragma once
// The frame clock in as-soon-as-possible mode: each Step sleeps SleepLength milliseconds, lets
// the message queue run, reads the clock and advances the scene by the time passed, then
// calls OnProgress. Whoever owns the message loop calls Step again through the queue after
// each step (a posted callback or a zero-interval timer), so steps follow one another without
// holding up the GUI thread except for the sleep.
#include <chrono>
#include <functional>

#include "platform/components.h"
#include "platform/scene/scene_objects.h"

namespace kzmv {

class TCadencer : public TComponent {
public:
    using TClock = std::chrono::steady_clock;

    TCadencer();
    ~TCadencer() override;

    // A disabled clock's Step does nothing.
    bool Enabled = true;
    // Milliseconds slept at the start of each step; negative skips the sleep.
    int SleepLength = -1;
    // Scales the clock: time = seconds since the clock's origin x TimeMultiplier.
    double TimeMultiplier = 1;
    // Runs what waits in the message queue (the window supplies it); may be empty.
    std::function<void()> ProcessMessages;
    // Called at the end of every step that did not stop, with the step's times.
    std::function<void(TCadencer& sender, const TProgressTimes& times)> OnProgress;

    // The scene the clock advances, or none; a non-owning link that empties itself when the
    // scene is destroyed.
    TScene* Scene() const { return scene_; }
    void SetScene(TScene* scene);

    // One step. A step asked for while one runs (from inside the queue run) does nothing.
    void Step();
    // The time the last step read, in seconds since the origin (the start of the first step).
    double CurrentTime() const { return currentTime_; }

protected:
    void RemovalNotice(TComponent& component) override;

private:
    double ReadTime();

    TScene* scene_ = nullptr;
    bool started_ = false;
    bool stepping_ = false;
    TClock::time_point origin_{};
    double currentTime_ = 0;
};

}  // namespace kzmv
