#pragma once
// One client of the bridge as the protocol sees it: bytes in, replies out, commands to the
// figure. No sockets and no clock of its own: the server feeds it what arrives and the time,
// and writes out what it answers; motions play on the motion stage (motion_stage.h).
//
// The protocol, a line at a time (a line ends with '\n'; a '\r' before it is a blank):
//
//   MOTOR SETTING [MOTOR SETTING ...] [# comment]   the commands, sent in order -> "ok N"
//   a blank or comment line                                                    -> "ok 0"
//   get                                             the window's state -> "ok 0 127 1 0 ... # handled N"
//   sync                                            "ok 0" once the window has handled every
//                                                   command the bridge sent before
//   play [loop N|forever] [speed X]                 the lines of a motion file follow, then a
//   ...                                             line "end"; the motion plays in real time
//   end                                             and the reply comes when it has played
//
// Every line gets one reply, in order, and a play block counts as one line: "ok N" with the
// number of commands sent, or "error: " and what was wrong (the column of a bad number, the line
// and column of a fault in a motion, a line longer than LongestLine bytes, no figure window).
// A command the window ignores or takes beyond its range is sent, and its reply says so after
// the count: "ok 1 # warning: motor 26 is outside 0..25: the window ignores it". Nothing of a
// faulty line or motion is sent. While a motion plays or a sync waits, the client's further
// lines wait.
//
// The end of the client's input (a half-close) means it sends no more: what it asked for is
// done and answered, a motion plays to its end, except one that loops forever, which stops
// there. A client that does nothing for IdleTimeout (sends nothing, takes no reply) is told so
// and closed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/figure_link.h"
#include "bridge/motion_stage.h"

namespace kzmv {

inline constexpr std::size_t LongestLine = 4096;            // bytes, without the '\n'
inline constexpr std::size_t LargestPlayBlock = 1 << 20;    // bytes of motion text
inline constexpr std::size_t MostPendingOutput = 64 << 10;  // unread replies before reading stops
inline constexpr std::size_t MostPendingInput = 16 << 10;   // received, not yet answered

struct TSessionLimits {
    std::chrono::milliseconds IdleTimeout{60'000};  // zero: never
    std::chrono::milliseconds SyncTimeout{10'000};
    // How often a waiting sync reads the window's count (it publishes about 30 times a second).
    std::chrono::milliseconds SyncPoll{10};
};

// Runs one command line (pairs, blank or comment) and gives its reply without the '\n'. The
// vectors are scratch space kept by the caller so that a stream of lines allocates nothing.
// The lines that wait for something (play, get, sync) are refused: they work over TCP only.
std::string RunCommandLine(std::string_view line, TFigureLink& link, std::vector<TMotorSetting>& settings,
                           std::vector<TTextWord>& words);

class TBridgeSession {
public:
    using TClock = std::chrono::steady_clock;

    TBridgeSession(TFigureLink& link, TMotionStarter& motions, const TSessionLimits& limits = {});
    ~TBridgeSession();
    TBridgeSession(const TBridgeSession&) = delete;
    TBridgeSession& operator=(const TBridgeSession&) = delete;

    // Whether the server should read more: what waits to be answered and to be written is
    // small. A client that reads no replies is read no further.
    bool WantsInput() const;
    // Bytes from the client.
    void Receive(std::string_view bytes);
    // The client sends no more: a last line without its '\n' counts as a line.
    void EndOfInput();
    bool InputEnded() const { return inputEnded_; }
    // Works through the received lines as far as it can at `now`, sends what the playing motion
    // has made due, and closes an idle client.
    void Run(TClock::time_point now);

    // When Run has work though nothing arrives (a waiting sync, the idle time running out);
    // none when only news from a motion or the client can give it work.
    std::optional<TClock::time_point> NextDue() const;
    bool Playing() const { return playing_ != nullptr; }
    // True when the input has ended and everything received has been answered.
    bool Finished() const;
    // True once the client was idle too long: the server writes what it can and closes.
    bool Closing() const { return closedIdle_; }

    // Replies not yet written; the server removes what it has written.
    const std::string& Output() const { return output_; }
    void DropOutput(std::size_t bytes);

private:
    struct TBlock;
    struct TSync {
        std::uint32_t Target = 0;
        TClock::time_point Deadline;
        TClock::time_point NextLook;  // when to read the window's count again
    };

    TFigureLink& link_;
    TMotionStarter& motions_;
    TSessionLimits limits_;
    std::string input_;
    std::size_t consumed_ = 0;
    bool discarding_ = false;  // inside a line longer than LongestLine
    bool inputEnded_ = false;
    bool closedIdle_ = false;
    bool active_ = true;  // bytes came or went since the last Run
    TClock::time_point lastActive_;
    std::string output_;
    std::unique_ptr<TBlock> block_;  // a play block being received
    std::shared_ptr<TPlaying> playing_;
    bool endless_ = false;
    std::int64_t playSent_ = 0;
    std::optional<TSync> sync_;
    std::vector<TMotorSetting> settings_;
    std::vector<TTextWord> words_;

    bool RunNextLine(TClock::time_point now);
    void RunLine(std::string_view line, TClock::time_point now);
    void LineTooLong();
    void StartBlock();
    void FinishBlock();
    void RunPlaying();
    void StopPlaying(const std::string& reply);
    void StartSync(TClock::time_point now);
    void RunSync(TClock::time_point now);
    void Get();
    bool Waiting() const { return playing_ || sync_; }
    void Reply(const std::string& reply);
};

}  // namespace kzmv
