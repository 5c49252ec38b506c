#pragma once
// One application per test program, and waiting on the message loop.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/application.h"

namespace kzmv::test {

struct Report {
    std::string title;
    std::string message;
};

// Makes the application before the tests and collects what it would show in message boxes.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        application = std::make_unique<TApplication>("kzmv507");
        application->SetExceptionReporter([](const std::string& title, const std::string& message) {
            reports.push_back({title, message});
        });
    }
    void TearDown() override { application.reset(); }

    static inline std::unique_ptr<TApplication> application;
    static inline std::vector<Report> reports;
};

inline TApplication& App() { return *ApplicationEnvironment::application; }
inline std::vector<Report>& Reports() { return ApplicationEnvironment::reports; }

// Runs the message loop until `done` holds or `seconds` have passed; returns `done()`.
inline bool WaitUntil(const std::function<bool()>& done, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        App().ProcessMessages();
    }
    return true;
}

}  // namespace kzmv::test

// Registered once per test program (each includes this header from one file).
inline auto* const kzmvApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new kzmv::test::ApplicationEnvironment);
