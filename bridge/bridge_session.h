#pragma once
// One client of the bridge as the protocol sees it: bytes in, replies out, commands to the
// figure, a motion played in real time. No sockets and no clock of its own: the server feeds
// it what arrives and the time, and writes out what it answers.
//
// The protocol, a line at a time (a line ends with '\n'; a '\r' before it is a blank):
//
//   MOTOR SETTING [MOTOR SETTING ...] [# comment]   the commands, sent in order -> "ok N"
//   a blank or comment line                                                    -> "ok 0"
//   play [loop N|forever] [speed X]                 the lines of a motion file follow, then a
//   ...                                             line "end"; the motion plays in real time
//   end                                             and the reply comes when it has played
//
// Every line gets one reply, in order, and a play block counts as one line: "ok N" with the
// number of commands sent, or "error: " and what was wrong (the column of a bad number, the line
// and column of a fault in a motion, a line longer than LongestLine bytes, no figure window).
// Nothing of a faulty line or motion is sent. While a motion plays the client's further lines
// wait; closing the connection stops the motion.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/figure_link.h"
#include "motion_files/motion_player.h"

namespace kzmv {

inline constexpr std::size_t LongestLine = 4096;            // bytes, without the '\n'
inline constexpr std::size_t LargestPlayBlock = 1 << 20;    // bytes of motion text
inline constexpr std::size_t MostPendingOutput = 64 << 10;  // unread replies before reading stops
inline constexpr std::size_t MostPendingInput = 16 << 10;   // received, not yet answered

// Runs one command line (pairs, blank or comment) and gives its reply without the '\n'. The
// vectors are scratch space kept by the caller so that a stream of lines allocates nothing.
std::string RunCommandLine(std::string_view line, TFigureLink& link, std::vector<TMotorSetting>& settings,
                           std::vector<TTextWord>& words);

class TBridgeSession {
public:
    using TClock = std::chrono::steady_clock;

    explicit TBridgeSession(TFigureLink& link);
    ~TBridgeSession();
    TBridgeSession(const TBridgeSession&) = delete;
    TBridgeSession& operator=(const TBridgeSession&) = delete;

    // Whether the server should read more: no motion plays, and what waits to be answered and
    // to be written is small. A client that reads no replies is read no further.
    bool WantsInput() const;
    // Bytes from the client.
    void Receive(std::string_view bytes);
    // The client sends no more: a last line without its '\n' counts as a line, and a playing
    // motion stops.
    void EndOfInput();
    // Works through the received lines as far as it can at `now`, and sends the playing
    // motion's steps that are due.
    void Run(TClock::time_point now);

    // When a playing motion next needs Run; none when no motion plays.
    std::optional<TClock::time_point> NextDue() const;
    bool Playing() const { return player_ != nullptr; }
    // True when the input has ended and everything received has been answered.
    bool Finished() const;

    // Replies not yet written; the server removes what it has written.
    const std::string& Output() const { return output_; }
    void DropOutput(std::size_t bytes) { output_.erase(0, bytes); }

private:
    struct TBlock;

    TFigureLink& link_;
    std::string input_;
    std::size_t consumed_ = 0;
    bool discarding_ = false;  // inside a line longer than LongestLine
    bool inputEnded_ = false;
    std::string output_;
    std::unique_ptr<TBlock> block_;  // a play block being received
    std::unique_ptr<TMotionPlayer> player_;
    std::int64_t playSent_ = 0;
    std::vector<TMotorSetting> settings_;
    std::vector<TTextWord> words_;

    bool RunNextLine(TClock::time_point now);
    void RunLine(std::string_view line, TClock::time_point now);
    void LineTooLong();
    void StartBlock();
    void FinishBlock(TClock::time_point now);
    void RunPlayer(TClock::time_point now);
    void Reply(const std::string& reply);
};

}  // namespace kzmv
