#pragma once
// A figure link for tests: records every command it is given, can play a missing window, and
// may be read from the test's thread while the bridge runs in another.
#include <algorithm>
#include <mutex>
#include <optional>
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
    // A window that has handled all it was sent but the last `lag` commands.
    std::optional<TFigureState> State() override {
        std::lock_guard lock(mutex_);
        if (!windowOpen_) return std::nullopt;
        TFigureState state;
        state.Settings.fill(kzmv507::MotorSettingNotSet);
        const std::size_t handled = sent_.size() - std::min(lag_, sent_.size());
        for (std::size_t i = 0; i < handled; ++i)
            if (sent_[i].Motor >= 0 && sent_[i].Motor < kzmv507::MotorStateMotors)
                state.Settings[std::size_t(sent_[i].Motor)] = sent_[i].Setting;
        state.Handled = HandledBefore + static_cast<std::uint32_t>(handled);
        return state;
    }
    std::optional<std::uint32_t> SyncTarget() override {
        std::lock_guard lock(mutex_);
        if (!windowOpen_) return std::nullopt;
        return HandledBefore + static_cast<std::uint32_t>(sent_.size());
    }
    std::string Problem() const override { return "no figure window (class TFormKZMV507) on the display"; }

    // What the window had handled before the test: near the wrap of the count.
    static constexpr std::uint32_t HandledBefore = 0xFFFFFFFEu;

    void SetLag(std::size_t lag) {
        std::lock_guard lock(mutex_);
        lag_ = lag;
    }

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
    std::size_t lag_ = 0;
    std::vector<TMotorSetting> sent_;
    int flushes_ = 0;
};

}  // namespace kzmv::bridge_test
