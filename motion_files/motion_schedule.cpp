#include "motion_files/motion_schedule.h"

#include <algorithm>

namespace kzmv {

namespace {

// Times inside a pass are counted in units of 1/rate ms, in which both the keys (t * rate)
// and the steps of the grid (i * speed-thousandths) are whole numbers.
struct TPassTime {
    std::int64_t Units = 0;
    std::int64_t UnitsPerMs = 1;
};

// n / d rounded to the nearest whole number, halves away from zero; d > 0. Wide enough for
// the cube of a day in microseconds times a setting.
using TWide = __int128;
TWide RoundedQuotient(TWide n, TWide d) {
    if (n >= 0) return (2 * n + d) / (2 * d);
    return -((-2 * n + d) / (2 * d));
}

// The part of `change` covered after `elapsed` of `span`, as the ease's curve says, rounded to
// a whole setting, halves away from where the move started: every curve in whole numbers, so
// that every player and renderer gets the same settings.
std::int32_t EasedChange(std::int64_t change, std::int64_t elapsed, std::int64_t span, TEase ease) {
    const TWide c = change, t = elapsed, d = span;
    switch (ease) {
        case TEase::Linear: return static_cast<std::int32_t>(RoundedQuotient(c * t, d));
        case TEase::In: return static_cast<std::int32_t>(RoundedQuotient(c * t * t, d * d));
        case TEase::Out: return static_cast<std::int32_t>(RoundedQuotient(c * t * (2 * d - t), d * d));
        case TEase::InOut: return static_cast<std::int32_t>(RoundedQuotient(c * t * t * (3 * d - 2 * t), d * d * d));
    }
    return 0;
}

std::vector<TEase> KeyEases(const TMotion& motion) {
    std::vector<TEase> eases;
    for (const TMotionKey& key : motion.Keys) eases.push_back(key.Ease);
    return eases;
}

std::vector<TMotionPose> KeyPoses(const TMotion& motion) {
    std::vector<TMotionPose> poses;
    TMotionPose pose;
    pose.fill(NotReached);
    for (const TMotionKey& key : motion.Keys) {
        for (const TMotorSetting& s : key.Settings) pose[std::size_t(s.Motor)] = s.Setting;
        poses.push_back(pose);
    }
    return poses;
}

// The pose at `time` between the keys with these times, poses and eases.
TMotionPose Interpolate(const std::vector<std::int64_t>& keyTimes, const std::vector<TMotionPose>& poses,
                        const std::vector<TEase>& eases, TPassTime time) {
    const auto after =
        std::upper_bound(keyTimes.begin(), keyTimes.end(), time.Units,
                         [&](std::int64_t units, std::int64_t key) { return units < key * time.UnitsPerMs; });
    if (after == keyTimes.begin()) {
        TMotionPose none;
        none.fill(NotReached);
        return none;
    }
    const std::size_t from = std::size_t(after - keyTimes.begin()) - 1;
    if (after == keyTimes.end()) return poses[from];
    const std::int64_t elapsed = time.Units - keyTimes[from] * time.UnitsPerMs;
    const std::int64_t span = (keyTimes[from + 1] - keyTimes[from]) * time.UnitsPerMs;
    TMotionPose pose = poses[from];
    for (std::size_t m = 0; m < pose.size(); ++m) {
        if (pose[m] == NotReached) continue;
        pose[m] += EasedChange(poses[from + 1][m] - pose[m], elapsed, span, eases[from + 1]);
    }
    return pose;
}

}  // namespace

bool ParseSpeed(std::string_view text, TSpeed& speed) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return false;
    if (point != std::string_view::npos && fraction.empty()) return false;
    if (whole.size() > 4 || fraction.size() > 3) return false;
    std::int64_t thousandths = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return false;
        thousandths = thousandths * 10 + (c - '0');
    }
    thousandths *= 1000;
    std::int64_t scale = 100;
    for (const char c : fraction) {
        if (c < '0' || c > '9') return false;
        thousandths += (c - '0') * scale;
        scale /= 10;
    }
    if (thousandths < SlowestSpeed || thousandths > FastestSpeed) return false;
    speed.Thousandths = static_cast<std::int32_t>(thousandths);
    return true;
}

TPlayback PlaybackOf(const TMotion& motion) { return {motion.StepRate, motion.Passes, TSpeed{}}; }

TMotionPose PoseAt(const TMotion& motion, std::chrono::microseconds time) {
    std::vector<std::int64_t> keyTimes;
    for (const TMotionKey& key : motion.Keys) keyTimes.push_back(key.TimeMs);
    return Interpolate(keyTimes, KeyPoses(motion), KeyEases(motion), {time.count(), 1000});
}

TMotionSchedule::TMotionSchedule(const TMotion& motion, const TPlayback& playback)
    : poses_(KeyPoses(motion)), eases_(KeyEases(motion)), playback_(playback) {
    Assert(!motion.Keys.empty() && playback.StepRate >= 1 && playback.StepRate <= HighestStepRate &&
           playback.Passes >= 0 && playback.Speed.Thousandths >= SlowestSpeed &&
           playback.Speed.Thousandths <= FastestSpeed);
    for (const TMotionKey& key : motion.Keys) keyTimes_.push_back(key.TimeMs);
    sent_.fill(NotReached);
    // A pass of no length repeated adds nothing to its first playing.
    if (keyTimes_.back() == 0) playback_.Passes = 1;
}

bool TMotionSchedule::StartNextPass() {
    // A pass that sent nothing leaves the pose as it found it: every later pass is the same.
    if (!sentInPass_) return false;
    if (playback_.Passes != PlayForever && pass_ + 1 >= playback_.Passes) return false;
    ++pass_;
    gridIndex_ = 0;
    keyIndex_ = 0;
    sentInPass_ = false;
    return true;
}

bool TMotionSchedule::ChangesAt(std::int64_t gridIndex) const {
    const std::int64_t units = gridIndex * playback_.Speed.Thousandths;
    const TMotionPose pose = Interpolate(keyTimes_, poses_, eases_, {units, playback_.StepRate});
    for (std::size_t m = 0; m < pose.size(); ++m)
        if (pose[m] != NotReached && pose[m] != sent_[m]) return true;
    return false;
}

std::int64_t TMotionSchedule::NextChangingGridIndex(std::int64_t keyUnits) const {
    // Between two keys every motor moves one way only, and what was sent is the pose at the
    // last point visited, so once a grid point differs from it every later one does too: the
    // first that differs is found by doubling the stride and then halving the interval, in
    // time logarithmic in the gap however fine the grid (a slow speed at a high rate).
    const std::int64_t speed = playback_.Speed.Thousandths;
    const std::int64_t pastKey = (keyUnits + speed - 1) / speed;  // the first grid point at or after the key
    std::int64_t unchanged = gridIndex_ - 1;
    std::int64_t changed = gridIndex_;
    for (std::int64_t stride = 1; changed < pastKey && !ChangesAt(changed); stride *= 2) {
        unchanged = changed;
        changed = std::min(pastKey, changed + stride);
    }
    while (changed - unchanged > 1) {
        const std::int64_t middle = unchanged + (changed - unchanged) / 2;
        (ChangesAt(middle) ? changed : unchanged) = middle;
    }
    return changed;
}

std::optional<TMotionStep> TMotionSchedule::Next() {
    const std::int64_t rate = playback_.StepRate;
    const std::int64_t speed = playback_.Speed.Thousandths;
    const std::int64_t passUnits = keyTimes_.back() * rate;
    while (!over_) {
        const std::int64_t keyUnits = keyIndex_ < keyTimes_.size() ? keyTimes_[keyIndex_] * rate : passUnits + 1;
        const std::int64_t gridUnits = gridIndex_ * speed;
        if (gridUnits > passUnits && keyIndex_ >= keyTimes_.size()) {
            if (!StartNextPass()) over_ = true;
            continue;
        }
        const std::int64_t units = std::min(gridUnits, keyUnits);
        if (gridUnits == units) ++gridIndex_;
        if (keyUnits == units) ++keyIndex_;

        const TMotionPose pose = Interpolate(keyTimes_, poses_, eases_, {units, rate});
        TMotionStep step;
        for (std::size_t m = 0; m < pose.size(); ++m) {
            if (pose[m] == NotReached || pose[m] == sent_[m]) continue;
            step.Settings.push_back({static_cast<std::int32_t>(m), pose[m]});
            sent_[m] = pose[m];
        }
        if (step.Settings.empty()) {
            // The grid points up to the next key where nothing would change are passed over.
            if (keyIndex_ < keyTimes_.size() && gridIndex_ * speed < keyTimes_[keyIndex_] * rate)
                gridIndex_ = NextChangingGridIndex(keyTimes_[keyIndex_] * rate);
            continue;
        }
        sentInPass_ = true;
        // Playing time in microseconds: (pass * length + units / rate) ms at the speed factor.
        const __int128 playedUnits = static_cast<__int128>(pass_) * passUnits + units;
        step.At = std::chrono::microseconds(static_cast<std::int64_t>(playedUnits * 1'000'000 / (rate * speed)));
        return step;
    }
    return std::nullopt;
}

std::vector<TMotionStep> MotionSteps(const TMotion& motion, const TPlayback& playback) {
    Assert(playback.Passes != PlayForever);
    std::vector<TMotionStep> steps;
    TMotionSchedule schedule(motion, playback);
    while (auto step = schedule.Next()) steps.push_back(std::move(*step));
    return steps;
}

}  // namespace kzmv
