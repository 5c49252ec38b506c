/*
 * Runs TCadencer's steps. Each Step refuses reentry, starts the clock on its first run, optionally
 * sleeps and drains the message queue, then advances the linked scene by the elapsed time and
 * calls OnProgress. The scene link is cleared through free notification when the scene is
 * destroyed.
 */
#include "platform/viewer/cadencer.h"

#include <thread>

namespace kzmv {

TCadencer::TCadencer() = default;
TCadencer::~TCadencer() = default;

void TCadencer::SetScene(TScene* scene) {
    if (scene == scene_) return;
    if (scene_ != nullptr) scene_->RemoveFreeNotification(*this);
    scene_ = scene;
    if (scene_ != nullptr) scene_->FreeNotification(*this);
}

void TCadencer::RemovalNotice(TComponent& component) {
    if (&component == scene_) scene_ = nullptr;
    TComponent::RemovalNotice(component);
}

double TCadencer::ReadTime() {
    const std::chrono::duration<double> elapsed = TClock::now() - origin_;
    return elapsed.count() * TimeMultiplier;
}

void TCadencer::Step() {
    // The guard blocks a Step nested inside ProcessMessages. TStepEnd clears it on every exit,
    // including exceptions.
    if (!Enabled || stepping_) return;
    stepping_ = true;
    struct TStepEnd {
        bool& flag;
        ~TStepEnd() { flag = false; }
    } stepEnd{stepping_};

    // The clock's origin is the start of its first step, so the first delta is that step's
    // own length, like every later one.
    if (!started_) {
        origin_ = TClock::now();
        started_ = true;
    }
    if (SleepLength >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(SleepLength));
    if (ProcessMessages) ProcessMessages();

    const double time = ReadTime();
    const TProgressTimes times{time - currentTime_, time};
    // Time read as going back, for example after TimeMultiplier is lowered, ends the step without
    // OnProgress and leaves currentTime_ as it was.
    if (times.deltaTime < 0) return;
    currentTime_ = time;
    // A zero delta skips the scene but still reaches OnProgress.
    if (times.deltaTime != 0 && scene_ != nullptr) scene_->AdvanceTime(times);
    if (OnProgress) OnProgress(*this, times);
}

}  // namespace kzmv
