#pragma once
// A figure link for tests: records every command it is given, can play a missing window, and
// may be read from the test's thread while the bridge runs in another.
#include <mutex>
#include <vector>

#include "bridge/figure_link.h"

namespace kzmv::bridge_test {

class TRecordingLink final : public TFigureLink {
public:
    bool Ready() override {
        std::lock_guard lock(mutex_);
        return windowOpen_;
    }
    bool Send(std::span<const TMotorSetting> settings) override {
        std::lock_guard lock(mutex_);
        if (!windowOpen_) return false;
        sent_.insert(sent_.end(), settings.begin(), settings.end());
        return true;
    }
    void Flush() override {
        std::lock_guard lock(mutex_);
        ++flushes_;
    }
    void Recheck() override {}
    std::string Problem() const override { return "no figure window (class TFormKZMV507) on the display"; }

    void SetWindowOpen(bool open) {
        std::lock_guard lock(mutex_);
        windowOpen_ = open;
    }
    std::vector<TMotorSetting> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::size_t SentCount() const {
        std::lock_guard lock(mutex_);
        return sent_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        sent_.clear();
    }
    int Flushes() const {
        std::lock_guard lock(mutex_);
        return flushes_;
    }

private:
    mutable std::mutex mutex_;
    bool windowOpen_ = true;
    std::vector<TMotorSetting> sent_;
    int flushes_ = 0;
};

}  // namespace kzmv::bridge_test
