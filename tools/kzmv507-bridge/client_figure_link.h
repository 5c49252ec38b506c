#pragma once
// The figure link over the client library: finds the figure window by its class, sends the
// commands as window messages, and finds the window again when it has closed and reopened.
#include <chrono>
#include <ostream>

#include "bridge/figure_link.h"
#include "client/kzmv507_client.h"

namespace kzmv {

class TClientFigureLink final : public TFigureLink {
public:
    // `client` must be connected; window changes are told on `log`.
    TClientFigureLink(kzmv507::FigureClient& client, std::ostream& log);

    bool Ready() override;
    bool Send(std::span<const TMotorSetting> settings) override;
    void Flush() override;
    void Recheck() override;
    std::optional<TFigureState> State() override;
    std::optional<std::uint32_t> SyncTarget() override;
    std::string Problem() const override { return problem_; }

private:
    kzmv507::FigureClient& client_;
    std::ostream& log_;
    unsigned long window_ = 0;
    std::chrono::steady_clock::time_point nextSearch_;
    std::string problem_;
    // The window's count of handled messages when this link began to send to it, and the
    // commands sent since: the count that means "all of them handled".
    std::optional<std::uint32_t> handledAtStart_;
    std::uint32_t sentSinceStart_ = 0;

    void Search();
};

}  // namespace kzmv
