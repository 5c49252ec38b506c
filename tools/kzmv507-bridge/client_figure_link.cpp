#include "tools/kzmv507-bridge/client_figure_link.h"

#include <sstream>

namespace kzmv {

namespace {

// A stream of commands while no window is open would walk the window tree for every line;
// one search in this time answers them all.
constexpr auto SearchInterval = std::chrono::milliseconds(100);

std::string WindowText(unsigned long window) {
    std::ostringstream text;
    text << "0x" << std::hex << window;
    return text.str();
}

}  // namespace

TClientFigureLink::TClientFigureLink(kzmv507::FigureClient& client, std::ostream& log) : client_(client), log_(log) {}

void TClientFigureLink::Search() {
    const unsigned long before = window_;
    window_ = client_.FindWindow() ? client_.Window() : 0;
    nextSearch_ = std::chrono::steady_clock::now() + SearchInterval;
    if (window_ == before) return;
    handledAtStart_.reset();
    sentSinceStart_ = 0;
    if (window_ != 0)
        log_ << "kzmv507-bridge: sending to the figure window " << WindowText(window_) << std::endl;
    else
        log_ << "kzmv507-bridge: the figure window " << WindowText(before) << " has gone" << std::endl;
}

bool TClientFigureLink::Ready() {
    if (window_ == 0 && std::chrono::steady_clock::now() >= nextSearch_) Search();
    if (window_ == 0) problem_ = kzmv507::NoFigureWindowText();
    return window_ != 0;
}

bool TClientFigureLink::Send(std::span<const TMotorSetting> settings) {
    if (!Ready()) return false;
    // The count to sync against starts before the first command this link sends to the window.
    if (!handledAtStart_)
        if (const auto state = client_.GetMotorState()) handledAtStart_ = state->Handled - sentSinceStart_;
    for (const TMotorSetting& s : settings) client_.SendMotorCommand(s.Motor, s.Setting);
    sentSinceStart_ += static_cast<std::uint32_t>(settings.size());
    return true;
}

void TClientFigureLink::Flush() { client_.Flush(); }

void TClientFigureLink::Recheck() { Search(); }

std::optional<TFigureState> TClientFigureLink::State() {
    if (!Ready()) return std::nullopt;
    const std::optional<kzmv507::MotorState> state = client_.GetMotorState();
    if (!state) {
        problem_ = client_.ErrorText();
        return std::nullopt;
    }
    return TFigureState{state->Settings, state->Handled};
}

std::optional<std::uint32_t> TClientFigureLink::SyncTarget() {
    if (!Ready()) return std::nullopt;
    // Nothing sent yet: what the window has handled now is all there is to wait for.
    if (!handledAtStart_) {
        const std::optional<TFigureState> state = State();
        if (!state) return std::nullopt;
        handledAtStart_ = state->Handled - sentSinceStart_;
    }
    return *handledAtStart_ + sentSinceStart_;
}

}  // namespace kzmv
