/*
 * Implements the figure link on the client library. Ready looks for the window only while none is
 * known and the search interval has passed, so a burst of commands with no window triggers at most
 * one search per 100 ms. Send forwards each setting as one motor command. Recheck searches at
 * once.
 */
#include "bridge/client_figure_link.h"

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
    // Keeping the old handle lets the log speak only of a change: a window found, or the one lost.
    const unsigned long before = window_;
    window_ = client_.FindWindow() ? client_.Window() : 0;
    // Every search pushes the next one back, Recheck's included, so Ready's timed search never
    // runs right after one.
    nextSearch_ = std::chrono::steady_clock::now() + SearchInterval;
    if (window_ == before) return;
    if (window_ != 0)
        log_ << "kzmv507-bridge: sending to the figure window " << WindowText(window_) << std::endl;
    else
        log_ << "kzmv507-bridge: the figure window " << WindowText(before) << " has gone" << std::endl;
}

bool TClientFigureLink::Ready() {
    // A known window is not searched for here; only Recheck notices that it has closed.
    if (window_ == 0 && std::chrono::steady_clock::now() >= nextSearch_) Search();
    return window_ != 0;
}

bool TClientFigureLink::Send(std::span<const TMotorSetting> settings) {
    if (!Ready()) return false;
    for (const TMotorSetting& s : settings) client_.SendMotorCommand(s.Motor, s.Setting);
    return true;
}

void TClientFigureLink::Flush() { client_.Flush(); }

void TClientFigureLink::Recheck() { Search(); }

std::string TClientFigureLink::Problem() const { return kzmv507::NoFigureWindowText(); }

}  // namespace kzmv
