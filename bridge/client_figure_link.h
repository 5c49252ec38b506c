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
    std::string Problem() const override;

private:
    kzmv507::FigureClient& client_;
    std::ostream& log_;
    unsigned long window_ = 0;
    std::chrono::steady_clock::time_point nextSearch_;

    void Search();
};

}  // namespace kzmv
