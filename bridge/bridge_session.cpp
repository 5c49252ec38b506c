#include "bridge/bridge_session.h"

namespace kzmv {

namespace {

std::string RunCommandWords(const std::vector<TTextWord>& words, TFigureLink& link,
                            std::vector<TMotorSetting>& settings) {
    if (!words.empty() && words[0].Text == "play") return "error: 'play' works over TCP only";
    settings.clear();
    try {
        ParseMotorCommandWords(words, settings);
    } catch (const EMotorCommandText& e) {
        return "error: " + e.Message();
    }
    if (settings.empty()) return "ok 0";
    if (!link.Send(settings)) return "error: " + link.Problem();
    return "ok " + std::to_string(settings.size());
}

}  // namespace

std::string RunCommandLine(std::string_view line, TFigureLink& link, std::vector<TMotorSetting>& settings,
                           std::vector<TTextWord>& words) {
    SplitWords(line, words);
    return RunCommandWords(words, link, settings);
}

// A play block on its way in: the motion's text and what the play line asked for.
struct TBridgeSession::TBlock {
    std::string Text;
    int Lines = 0;
    std::optional<std::string> Problem;  // the first fault; the block is answered with it at "end"
    std::optional<int> Passes;
    std::optional<TSpeed> Speed;
};

TBridgeSession::TBridgeSession(TFigureLink& link) : link_(link) {}

TBridgeSession::~TBridgeSession() = default;

bool TBridgeSession::WantsInput() const {
    return !player_ && !inputEnded_ && output_.size() < MostPendingOutput &&
           input_.size() - consumed_ < MostPendingInput;
}

void TBridgeSession::Receive(std::string_view bytes) {
    if (!inputEnded_) input_.append(bytes);
}

void TBridgeSession::EndOfInput() {
    inputEnded_ = true;
    if (!player_) return;
    // The client has gone: what it still sent would wait for a motion nobody watches.
    Reply("error: the connection ended; the motion stopped after " + std::to_string(playSent_) + " commands");
    player_.reset();
    input_.clear();
    consumed_ = 0;
}

bool TBridgeSession::Finished() const { return inputEnded_ && !player_ && !block_ && consumed_ == input_.size(); }

std::optional<TBridgeSession::TClock::time_point> TBridgeSession::NextDue() const {
    if (!player_) return std::nullopt;
    return player_->NextDue();
}

void TBridgeSession::Run(TClock::time_point now) {
    for (;;) {
        if (player_) {
            RunPlayer(now);
            if (player_) break;
        }
        if (output_.size() >= MostPendingOutput || !RunNextLine(now)) break;
    }
    input_.erase(0, consumed_);
    consumed_ = 0;
    if (inputEnded_ && input_.empty() && block_ && !player_) {
        block_.reset();
        Reply("error: the input ended inside a play block (no 'end' line)");
    }
}

bool TBridgeSession::RunNextLine(TClock::time_point now) {
    const std::string_view rest = std::string_view(input_).substr(consumed_);
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) {
        if (discarding_ || rest.size() > LongestLine) {
            // The rest of a long line goes unread; it is answered once, at its end.
            consumed_ = input_.size();
            discarding_ = !inputEnded_;
            if (inputEnded_) LineTooLong();
            return !discarding_ && inputEnded_;
        }
        if (!inputEnded_ || rest.empty()) return false;
        consumed_ = input_.size();
        RunLine(rest, now);
        return true;
    }
    consumed_ += newline + 1;
    if (discarding_ || newline > LongestLine) {
        discarding_ = false;
        LineTooLong();
    } else {
        RunLine(rest.substr(0, newline), now);
    }
    return true;
}

void TBridgeSession::RunLine(std::string_view line, TClock::time_point now) {
    SplitWords(line, words_);
    if (block_) {
        if (words_.size() == 1 && words_[0].Text == "end") {
            FinishBlock(now);
            return;
        }
        ++block_->Lines;
        if (!block_->Problem && block_->Text.size() + line.size() + 1 > LargestPlayBlock)
            block_->Problem = "the motion is longer than " + std::to_string(LargestPlayBlock >> 20) + " MiB";
        if (block_->Problem) return;
        block_->Text.append(line);
        block_->Text += '\n';
        return;
    }
    if (!words_.empty() && words_[0].Text == "play") {
        StartBlock();
        return;
    }
    Reply(RunCommandWords(words_, link_, settings_));
}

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

void TBridgeSession::FinishBlock(TClock::time_point now) {
    const std::unique_ptr<TBlock> block = std::move(block_);
    if (block->Problem) {
        Reply("error: " + *block->Problem);
        return;
    }
    TMotion motion;
    try {
        motion = ParseMotion(block->Text);
    } catch (const EMotionFile& e) {
        Reply("error: " + e.Message());
        return;
    }
    TPlayback playback = PlaybackOf(motion);
    if (block->Passes) playback.Passes = *block->Passes;
    if (block->Speed) playback.Speed = *block->Speed;
    if (!link_.Ready()) {
        Reply("error: " + link_.Problem());
        return;
    }
    player_ = std::make_unique<TMotionPlayer>(motion, playback, now);
    playSent_ = 0;
}

void TBridgeSession::RunPlayer(TClock::time_point now) {
    const std::vector<TMotorSetting> settings = player_->TakeDue(now);
    if (!settings.empty()) {
        if (!link_.Send(settings)) {
            Reply("error: " + link_.Problem() + "; the motion stopped after " + std::to_string(playSent_) +
                  " commands");
            player_.reset();
            return;
        }
        playSent_ += static_cast<std::int64_t>(settings.size());
    }
    if (player_->NextDue()) return;
    Reply("ok " + std::to_string(playSent_));
    player_.reset();
}

void TBridgeSession::Reply(const std::string& reply) {
    output_ += reply;
    output_ += '\n';
}

}  // namespace kzmv
