/*
 * Runs one TCP client's line protocol, driven by the server: Receive appends bytes, Run takes
 * complete lines until something waits, the output is full or no full line is left, and Reply
 * appends to output_, which the server sends and trims with DropOutput. Plain command lines go
 * straight to the figure link; "play" opens a block gathered until "end" and handed to the motion
 * starter, whose news RunPlaying forwards to the link; "sync" looks at the link's state until the
 * target is handled or time is up; "get" answers with the current settings. RunCommandLine serves
 * UDP with the same parser but refuses the words that wait.
 */
#include "bridge/bridge_session.h"

#include "protocol/motor_map.h"

namespace kzmv {

namespace {

// At most this many warnings in one reply; a line of many faulty pairs says how many more.
constexpr int WarningsShown = 3;

// These three need a connection that stays to be answered later or to gather lines, which UDP has
// not.
bool IsWaitingWord(std::string_view word) { return word == "play" || word == "get" || word == "sync"; }

// Example: seven settings with five warnings give "ok 7 # warning: A; B; C; and 2 more".
std::string CountReply(std::size_t sent, const std::vector<TMotorSetting>& settings) {
    std::string reply = "ok " + std::to_string(sent);
    int warnings = 0;
    for (const TMotorSetting& s : settings) {
        const std::string warning = MotorCommandWarning(s.Motor, s.Setting);
        if (warning.empty()) continue;
        if (++warnings <= WarningsShown) reply += (warnings == 1 ? " # warning: " : "; ") + warning;
    }
    if (warnings > WarningsShown) reply += "; and " + std::to_string(warnings - WarningsShown) + " more";
    return reply;
}

// settings is cleared and reused; a parse fault or a link fault becomes an "error: " reply, and a
// line with no settings answers "ok 0" without touching the link, so an empty line gets "ok 0"
// too.
std::string RunCommandWords(const std::vector<TTextWord>& words, TFigureLink& link,
                            std::vector<TMotorSetting>& settings) {
    settings.clear();
    try {
        ParseMotorCommandWords(words, settings);
    } catch (const EMotorCommandText& e) {
        return "error: " + e.Message();
    }
    if (settings.empty()) return "ok 0";
    if (!link.Send(settings)) return "error: " + link.Problem();
    return CountReply(settings.size(), settings);
}

}  // namespace

// words and settings are the caller's buffers, reused from line to line.
std::string RunCommandLine(std::string_view line, TFigureLink& link, std::vector<TMotorSetting>& settings,
                           std::vector<TTextWord>& words) {
    SplitWords(line, words);
    if (!words.empty() && IsWaitingWord(words[0].Text))
        return "error: " + QuoteWord(words[0].Text) + " works over TCP only";
    return RunCommandWords(words, link, settings);
}

// A play block on its way in: the motion's text and what the play line asked for.
struct TBridgeSession::TBlock {
    // The motion's lines, each with its newline, as the motion starter gets them.
    std::string Text;
    // Counts every line inside the block, kept or not, so a fault can name its line.
    int Lines = 0;
    std::optional<std::string> Problem;  // the first fault; the block is answered with it at "end"
    std::optional<int> Passes;
    std::optional<TSpeed> Speed;
};

TBridgeSession::TBridgeSession(TFigureLink& link, TMotionStarter& motions, const TSessionLimits& limits)
    : link_(link), motions_(motions), limits_(limits) {}

TBridgeSession::~TBridgeSession() {
    // A motion whose client has gone stops.
    if (playing_) playing_->Cancel();
}

// Input stops being read while output or unread input reach their limits, so a client that takes
// no replies is simply not read further.
bool TBridgeSession::WantsInput() const {
    return !inputEnded_ && !closedIdle_ && output_.size() < MostPendingOutput &&
           input_.size() - consumed_ < MostPendingInput;
}

// After the input ended or an idle close, further bytes are dropped.
void TBridgeSession::Receive(std::string_view bytes) {
    if (inputEnded_ || closedIdle_) return;
    input_.append(bytes);
    active_ = true;
}

// Only bytes really sent count as activity for the idle timer.
void TBridgeSession::DropOutput(std::size_t bytes) {
    output_.erase(0, bytes);
    active_ = active_ || bytes > 0;
}

void TBridgeSession::EndOfInput() { inputEnded_ = true; }

// The server closes a finished session once its output is empty.
bool TBridgeSession::Finished() const { return inputEnded_ && !Waiting() && !block_ && consumed_ == input_.size(); }

// During a sync the next look or the deadline is due; while Waiting() or without an idle timeout,
// nothing is.
std::optional<TBridgeSession::TClock::time_point> TBridgeSession::NextDue() const {
    if (closedIdle_) return std::nullopt;
    if (sync_) return std::min(sync_->Deadline, sync_->NextLook);
    if (Waiting() || limits_.IdleTimeout.count() == 0) return std::nullopt;
    return lastActive_ + limits_.IdleTimeout;
}

// Activity since the last Run moves lastActive_ to now. Playing and sync are looked at on each
// pass, so a motion or sync that ends this round lets the lines after it run at once.
void TBridgeSession::Run(TClock::time_point now) {
    if (active_) lastActive_ = now;
    active_ = false;
    if (closedIdle_) return;
    for (;;) {
        if (playing_) RunPlaying();
        if (sync_) RunSync(now);
        if (Waiting() || output_.size() >= MostPendingOutput || !RunNextLine(now)) break;
    }
    // Consumed bytes are erased once per Run, not once per line.
    input_.erase(0, consumed_);
    consumed_ = 0;
    // An open block with no input left can never get its "end": answered here.
    if (inputEnded_ && input_.empty() && block_) {
        block_.reset();
        Reply("error: the input ended inside a play block (no 'end' line)");
    }
    // Idle: nothing came or went for the whole time while nothing was under way for the client.
    if (Waiting() || limits_.IdleTimeout.count() == 0 || now - lastActive_ < limits_.IdleTimeout) return;
    // An IdleTimeout whose count is 30000 reads "idle for 30 s".
    Reply("error: idle for " + std::to_string(limits_.IdleTimeout.count() / 1000) +
          " s: the bridge closes the connection");
    closedIdle_ = true;
}

// Returns whether another line may be taken this round.
bool TBridgeSession::RunNextLine(TClock::time_point now) {
    const std::string_view rest = std::string_view(input_).substr(consumed_);
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) {
        // With no newline in sight, the rest is skipped; until the input ends the skipping goes on
        // and the error comes with the line's newline, after the input ends it comes now.
        if (discarding_ || rest.size() > LongestLine) {
            // The rest of a long line goes unread; it is answered once, at its end.
            consumed_ = input_.size();
            discarding_ = !inputEnded_;
            if (inputEnded_) LineTooLong();
            return !discarding_ && inputEnded_;
        }
        // A partial line waits for more bytes; once the input ended it runs as the last line.
        if (!inputEnded_ || rest.empty()) return false;
        consumed_ = input_.size();
        RunLine(rest, now);
        return true;
    }
    consumed_ += newline + 1;
    // The line is newline bytes long, so a line of exactly LongestLine bytes still runs.
    if (discarding_ || newline > LongestLine) {
        discarding_ = false;
        LineTooLong();
    } else {
        RunLine(rest.substr(0, newline), now);
    }
    return true;
}

// Inside a block every line but a lone "end" is motion text.
void TBridgeSession::RunLine(std::string_view line, TClock::time_point now) {
    SplitWords(line, words_);
    if (block_) {
        if (words_.size() == 1 && words_[0].Text == "end") {
            FinishBlock();
            return;
        }
        ++block_->Lines;
        // The check counts the newline appended after the line; once a fault is set, lines are
        // counted but not kept.
        if (!block_->Problem && block_->Text.size() + line.size() + 1 > LargestPlayBlock)
            block_->Problem = "the motion is longer than " + std::to_string(LargestPlayBlock >> 20) + " MiB";
        if (block_->Problem) return;
        block_->Text.append(line);
        block_->Text += '\n';
        return;
    }
    // Empty lines and lines without a waiting word run at once.
    if (words_.empty() || !IsWaitingWord(words_[0].Text)) {
        Reply(RunCommandWords(words_, link_, settings_));
        return;
    }
    if (words_[0].Text == "play") {
        StartBlock();
        return;
    }
    // "get" and "sync" take no words after them.
    if (words_.size() > 1) {
        Reply("error: column " + std::to_string(words_[1].Column) + ": unexpected " + QuoteWord(words_[1].Text) +
              " after " + QuoteWord(words_[0].Text));
        return;
    }
    if (words_[0].Text == "get")
        Get();
    else
        StartSync(now);
}

// Column LongestLine + 1 is the first byte past the limit.
void TBridgeSession::LineTooLong() {
    const std::string what = "longer than " + std::to_string(LongestLine) + " bytes";
    if (!block_) {
        Reply("error: line " + what);
        return;
    }
    ++block_->Lines;
    if (!block_->Problem)
        block_->Problem = "line " + std::to_string(block_->Lines) + ", column " + std::to_string(LongestLine + 1) +
                          ": the line is " + what;
}

// Words after "play" come in pairs, "loop" N or forever and "speed" F, and a later pair overrides
// an earlier one: "play loop 3 speed 2" gives Passes 3 and Speed 2. The first fault ends the
// parsing.
void TBridgeSession::StartBlock() {
    // A faulty play line still opens the block, so that the motion's lines that follow are
    // never taken for commands; the fault is the block's answer.
    block_ = std::make_unique<TBlock>();
    for (std::size_t i = 1; i < words_.size() && !block_->Problem; i += 2) {
        const TTextWord& name = words_[i];
        const bool loop = name.Text == "loop";
        if (!loop && name.Text != "speed") {
            block_->Problem =
                "column " + std::to_string(name.Column) + ": expected 'loop' or 'speed', got " + QuoteWord(name.Text);
            break;
        }
        const std::string wanted = loop ? "'loop' wants a number of passes from 1 to 1000000, or 'forever'"
                                        : "'speed' wants a factor from 0.001 to 1000";
        // A name with no value after it.
        if (i + 1 == words_.size()) {
            block_->Problem = "column " + std::to_string(name.Column) + ": " + wanted;
            break;
        }
        const TTextWord& value = words_[i + 1];
        std::int32_t passes = 0;
        TSpeed speed;
        if (loop && value.Text == "forever") {
            block_->Passes = PlayForever;
        } else if (loop && ParseWholeNumber(value.Text, passes) && passes >= 1 && passes <= MostPasses) {
            block_->Passes = passes;
        } else if (!loop && ParseSpeed(value.Text, speed)) {
            block_->Speed = speed;
        } else {
            block_->Problem =
                "column " + std::to_string(value.Column) + ": " + wanted + ", got " + QuoteWord(value.Text);
        }
    }
}

// Moving the block out makes the following lines commands again; the motion is started and its
// count and endless flag start afresh.
void TBridgeSession::FinishBlock() {
    const std::unique_ptr<TBlock> block = std::move(block_);
    if (block->Problem) {
        Reply("error: " + *block->Problem);
        return;
    }
    playing_ = motions_.Play({std::move(block->Text), block->Passes, block->Speed});
    endless_ = false;
    playSent_ = 0;
}

// News from the motion thread: a fault ends the motion, the start checks the link, settings are
// forwarded and counted.
void TBridgeSession::RunPlaying() {
    TPlayingNews news = playing_->Take();
    if (news.Problem) {
        playing_.reset();
        Reply("error: " + *news.Problem);
        return;
    }
    if (news.Started) {
        endless_ = news.Endless;
        if (!link_.Ready()) {
            StopPlaying("error: " + link_.Problem());
            return;
        }
    }
    if (!news.Settings.empty()) {
        if (!link_.Send(news.Settings)) {
            StopPlaying("error: " + link_.Problem() + "; the motion stopped after " + std::to_string(playSent_) +
                        " commands");
            return;
        }
        playSent_ += static_cast<std::int64_t>(news.Settings.size());
    }
    // An endless motion has no end to play to: the end of the input is its end.
    if (news.Ended || (endless_ && inputEnded_)) StopPlaying("ok " + std::to_string(playSent_));
}

// Cancelling before reset stops the motion thread's work for this motion.
void TBridgeSession::StopPlaying(const std::string& reply) {
    playing_->Cancel();
    playing_.reset();
    Reply(reply);
}

// Flushing first makes the target cover the commands sent before "sync".
void TBridgeSession::StartSync(TClock::time_point now) {
    link_.Flush();
    const std::optional<std::uint32_t> target = link_.SyncTarget();
    if (!target) {
        Reply("error: " + link_.Problem());
        return;
    }
    // NextLook is now, so the first look happens on this same pass of Run.
    sync_ = TSync{*target, now + limits_.SyncTimeout, now};
}

void TBridgeSession::RunSync(TClock::time_point now) {
    const std::optional<TFigureState> state = link_.State();
    if (!state) {
        Reply("error: " + link_.Problem());
    } else if (kzmv507::HasReached(state->Handled, sync_->Target)) {
        Reply("ok 0");
    } else if (now >= sync_->Deadline) {
        Reply("error: the window had handled " + std::to_string(state->Handled) + " motor messages, not " +
              std::to_string(sync_->Target) + ", when the time was up");
    } else {
        // Not reached yet: the next look comes after SyncPoll, and no reply is written.
        sync_->NextLook = now + limits_.SyncPoll;
        return;
    }
    sync_.reset();
}

// Example: settings [not set, 40, not set] with 7 handled reply "ok 1 40 # handled 7".
void TBridgeSession::Get() {
    const std::optional<TFigureState> state = link_.State();
    if (!state) {
        Reply("error: " + link_.Problem());
        return;
    }
    // The settings as a line of commands that sends the pose again; motors never set are left out.
    std::string reply = "ok";
    for (std::size_t m = 0; m < state->Settings.size(); ++m)
        if (state->Settings[m] != kzmv507::MotorSettingNotSet)
            reply += " " + std::to_string(m) + " " + std::to_string(state->Settings[m]);
    Reply(reply + " # handled " + std::to_string(state->Handled));
}

// Every reply is one line.
void TBridgeSession::Reply(const std::string& reply) {
    output_ += reply;
    output_ += '\n';
}

}  // namespace kzmv
