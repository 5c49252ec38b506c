#pragma once
// Where the bridge's motions play: away from the thread that serves the clients, so that no
// motion (a large one to read, a fine grid to walk, a long wait for its next step) can hold up
// the other clients or the bridge's own stop.
//
// A client's session asks for a motion with Play() and gets a TPlaying, the one thing both
// threads touch: the stage reads the motion's text, keeps its time and puts the settings that
// come due into it; the session takes them out and sends them to the figure from its own
// thread (the figure link is not shared between threads), or cancels the motion.
//
//   TMotionThread motions([&] { WakeThePollLoop(); });   // told whenever there is news
//   std::shared_ptr<TPlaying> playing = motions.Play({text, std::nullopt, std::nullopt});
//   ...
//   TPlayingNews news = playing->Take();                 // problem, start, settings, end
//
// TMotionStage is the same without a thread, run by its owner at the times it chooses (the
// tests' clock).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "motion_files/motion_player.h"

namespace kzmv {

struct TPlayRequest {
    std::string Text;             // the lines of the motion file
    std::optional<int> Passes;    // instead of the motion's own loop
    std::optional<TSpeed> Speed;  // instead of 1
};

// What happened to a motion since the session last looked.
struct TPlayingNews {
    std::optional<std::string> Problem;   // the text has a fault ("line L, column C: ..."); nothing plays
    bool Started = false;                 // the text was read and the motion plays
    bool Endless = false;                 // with Started: it loops until stopped
    std::vector<TMotorSetting> Settings;  // the newest setting of each motor that came due, in motor order
    bool Ended = false;                   // after these settings there are no more
};

// One motion on its way, shared by the session and the stage.
class TPlaying {
public:
    // The session's side.
    TPlayingNews Take();
    // Stops the motion: the stage drops it and posts nothing more.
    void Cancel();

    // The stage's side.
    bool Cancelled() const;
    void Fail(std::string problem);
    void Start(bool endless);
    // Merges the settings into those not yet taken: a session that looks late gets the newest.
    void Post(const std::vector<TMotorSetting>& settings);
    void End();

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    TPlayingNews news_;
    TMotionPose pending_ = NoPose();

    static TMotionPose NoPose();
};

// What a session asks motions of.
class TMotionStarter {
public:
    // A motion to read and play; its time starts when it has been read.
    virtual std::shared_ptr<TPlaying> Play(TPlayRequest request) = 0;

protected:
    ~TMotionStarter() = default;
};

// The motions of every session, played without a thread of its own.
class TMotionStage final : public TMotionStarter {
public:
    using TClock = std::chrono::steady_clock;

    std::shared_ptr<TPlaying> Play(TPlayRequest request) override;
    // The same for a TPlaying made by the caller.
    void Add(std::shared_ptr<TPlaying> playing, TPlayRequest request);
    // Reads the motions asked for (their time starts now), hands out the steps due by `now`,
    // and drops the motions that ended or were cancelled. True when any TPlaying has news.
    bool Run(TClock::time_point now);
    // When Run has work next: now for a motion still to read, the next step's time, or none.
    std::optional<TClock::time_point> NextDue(TClock::time_point now) const;

private:
    struct TEntry {
        std::shared_ptr<TPlaying> Playing;
        std::optional<TPlayRequest> Request;  // until it has been read
        std::unique_ptr<TMotionPlayer> Player;
    };
    std::vector<TEntry> entries_;

    static bool Read(TEntry& entry, TClock::time_point now);
};

// A TMotionStage on a thread of its own.
class TMotionThread final : public TMotionStarter {
public:
    // `news` is called on the motion thread after any TPlaying got news.
    explicit TMotionThread(std::function<void()> news);
    // Stops the thread; motions still playing stop where they are.
    ~TMotionThread();
    TMotionThread(const TMotionThread&) = delete;
    TMotionThread& operator=(const TMotionThread&) = delete;

    std::shared_ptr<TPlaying> Play(TPlayRequest request) override;

private:
    std::function<void()> news_;
    std::mutex mutex_;  // guards what follows up to the stage, which only the thread touches
    std::condition_variable changed_;
    bool stopping_ = false;
    std::vector<std::pair<std::shared_ptr<TPlaying>, TPlayRequest>> asked_;
    TMotionStage stage_;
    std::thread thread_;

    void Loop();
};

}  // namespace kzmv
