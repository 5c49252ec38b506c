#include "motion_files/motion_player.h"

namespace kzmv {

TMotionPlayer::TMotionPlayer(const TMotion& motion, const TPlayback& playback, TClock::time_point start)
    : schedule_(motion, playback), start_(start), next_(schedule_.Next()) {
    handedOut_.fill(NotReached);
}

std::optional<TMotionPlayer::TClock::time_point> TMotionPlayer::NextDue() const {
    if (!next_) return std::nullopt;
    return start_ + std::chrono::duration_cast<TClock::duration>(next_->At);
}

std::vector<TMotorSetting> TMotionPlayer::TakeDue(TClock::time_point now) {
    TMotionPose due;
    due.fill(NotReached);
    std::int64_t times = 0;  // distinct due times among the steps taken
    std::optional<std::chrono::microseconds> lastAt;
    while (next_ && start_ + std::chrono::duration_cast<TClock::duration>(next_->At) <= now) {
        for (const TMotorSetting& s : next_->Settings) due[std::size_t(s.Motor)] = s.Setting;
        ++stepsTaken_;
        // Steps of one time (a pass's last key and the next pass's first) are due together
        // however punctual the caller: only steps of earlier times were taken late.
        if (lastAt != next_->At) ++times;
        lastAt = next_->At;
        next_ = schedule_.Next();
    }
    if (times > 1) stepsMerged_ += times - 1;
    std::vector<TMotorSetting> settings;
    for (std::size_t m = 0; m < due.size(); ++m) {
        // A motor that moved away and back while the caller was late has nothing new to send.
        if (due[m] == NotReached || due[m] == handedOut_[m]) continue;
        settings.push_back({static_cast<std::int32_t>(m), due[m]});
        handedOut_[m] = due[m];
    }
    return settings;
}

}  // namespace kzmv
