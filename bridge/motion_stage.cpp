/*
 * Plays the motions asked for. TMotionStage keeps one entry per motion, reads its text on the
 * first Run after it was added, steps its TMotionPlayer by the clock it is given, and drops the
 * entry once it ends, fails to read or is cancelled. Each entry's TPlaying is a mutex-guarded
 * mailbox between the two threads: the stage calls Fail or Start, then Post and End, and the
 * session's Take empties it. TMotionThread moves requests from Play into the stage under its own
 * mutex, runs the stage without that mutex, and sleeps until NextDue or until a new request or a
 * stop wakes it.
 */
#include "bridge/motion_stage.h"

#include <algorithm>

namespace kzmv {

// Every motor at NotReached, the mark Take and pending_ use for a motor with no setting waiting.
TMotionPose TPlaying::NoPose() {
    TMotionPose pose;
    pose.fill(NotReached);
    return pose;
}

TPlayingNews TPlaying::Take() {
    std::lock_guard lock(mutex_);
    // Moving the news out and resetting news_ hands out each problem, start and end only once.
    TPlayingNews news = std::move(news_);
    news_ = {};
    // Settings come from pending_ in index order, so they are in motor order. For example, Post of
    // motor 3 to 10, then Post of motor 3 to 20 and motor 1 to 5, yields {1,5},{3,20}.
    for (std::size_t m = 0; m < pending_.size(); ++m)
        if (pending_[m] != NotReached) news.Settings.push_back({static_cast<std::int32_t>(m), pending_[m]});
    // Clearing pending_ keeps a setting that was taken once out of the next Take.
    pending_ = NoPose();
    return news;
}

void TPlaying::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

bool TPlaying::Cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void TPlaying::Fail(std::string problem) {
    std::lock_guard lock(mutex_);
    news_.Problem = std::move(problem);
}

void TPlaying::Start(bool endless) {
    std::lock_guard lock(mutex_);
    news_.Started = true;
    news_.Endless = endless;
}

void TPlaying::Post(const std::vector<TMotorSetting>& settings) {
    std::lock_guard lock(mutex_);
    // A later setting of a motor overwrites one not yet taken. Motor indexes pending_ directly, so
    // it must be below the pose's size.
    for (const TMotorSetting& s : settings) pending_[std::size_t(s.Motor)] = s.Setting;
}

void TPlaying::End() {
    std::lock_guard lock(mutex_);
    news_.Ended = true;
}

std::shared_ptr<TPlaying> TMotionStage::Play(TPlayRequest request) {
    auto playing = std::make_shared<TPlaying>();
    Add(playing, std::move(request));
    return playing;
}

void TMotionStage::Add(std::shared_ptr<TPlaying> playing, TPlayRequest request) {
    entries_.push_back({std::move(playing), std::move(request), nullptr});
}

bool TMotionStage::Read(TEntry& entry, TClock::time_point now) {
    // Moving the request out and resetting the optional marks the entry as read for Run and
    // NextDue, even when parsing fails.
    const TPlayRequest request = std::move(*entry.Request);
    entry.Request.reset();
    TMotion motion;
    try {
        motion = ParseMotion(request.Text);
    } catch (const EMotionFile& e) {
        entry.Playing->Fail(e.Message());
        return false;
    }
    TPlayback playback = PlaybackOf(motion);
    // The request's passes and speed, when given, replace those that PlaybackOf took from the
    // motion.
    if (request.Passes) playback.Passes = *request.Passes;
    if (request.Speed) playback.Speed = *request.Speed;
    entry.Player = std::make_unique<TMotionPlayer>(motion, playback, now);
    entry.Playing->Start(playback.Passes == PlayForever);
    return true;
}

bool TMotionStage::Run(TClock::time_point now) {
    bool news = false;
    // Returning true removes the entry. A cancelled entry goes without any news.
    std::erase_if(entries_, [&](TEntry& entry) {
        if (entry.Playing->Cancelled()) return true;
        if (entry.Request) {
            // Reading is news whether it starts the motion or fails.
            news = true;
            if (!Read(entry, now)) return true;
        }
        const std::vector<TMotorSetting> settings = entry.Player->TakeDue(now);
        if (!settings.empty()) {
            entry.Playing->Post(settings);
            news = true;
        }
        // The entry stays while its player has a step due. Otherwise End follows the last Post, so
        // a Take sees the final settings together with Ended.
        if (entry.Player->NextDue()) return false;
        entry.Playing->End();
        news = true;
        return true;
    });
    return news;
}

std::optional<TMotionStage::TClock::time_point> TMotionStage::NextDue(TClock::time_point now) const {
    std::optional<TClock::time_point> next;
    for (const TEntry& entry : entries_) {
        if (entry.Playing->Cancelled()) continue;
        // A motion not yet read is due at once. The earliest time over all entries wins, and there
        // is none when no entry has one.
        const std::optional<TClock::time_point> due = entry.Request ? now : entry.Player->NextDue();
        if (due && (!next || *due < *next)) next = due;
    }
    return next;
}

// thread_ is declared last, so Loop starts only after news_, the mutex, asked_ and stage_ exist.
TMotionThread::TMotionThread(std::function<void()> news) : news_(std::move(news)), thread_([this] { Loop(); }) {}

TMotionThread::~TMotionThread() {
    {
        std::lock_guard lock(mutex_);
        // Setting the flag under the lock keeps Loop's wait predicate from missing it between its
        // check and its wait.
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

std::shared_ptr<TPlaying> TMotionThread::Play(TPlayRequest request) {
    auto playing = std::make_shared<TPlaying>();
    {
        std::lock_guard lock(mutex_);
        // The TPlaying is returned at once; the request waits in asked_ until Loop hands it to the
        // stage.
        asked_.emplace_back(playing, std::move(request));
    }
    changed_.notify_one();
    return playing;
}

void TMotionThread::Loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        for (auto& [playing, request] : asked_) stage_.Add(std::move(playing), std::move(request));
        asked_.clear();
        // The stage's work is done without the lock, so that Play() never waits for it.
        lock.unlock();
        if (stage_.Run(TMotionStage::TClock::now()) && news_) news_();
        const auto due = stage_.NextDue(TMotionStage::TClock::now());
        lock.lock();
        // The loop wakes early only for a stop or a new request; otherwise it sleeps until the
        // next step is due, or indefinitely when nothing is due.
        const auto woken = [this] { return stopping_ || !asked_.empty(); };
        if (due)
            changed_.wait_until(lock, *due, woken);
        else
            changed_.wait(lock, woken);
    }
}

}  // namespace kzmv
