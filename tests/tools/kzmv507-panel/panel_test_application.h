#pragma once
// The panel's tests run its windows in the test process: one QApplication for the whole run,
// and a wait that runs the panel's event loop meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <memory>

namespace kzmv::panel_test {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application = std::make_unique<QApplication>(argc, argv); }
    void TearDown() override { application.reset(); }
    static inline int argc = 1;
    static inline char name[] = "kzmv507-panel-test";
    static inline char* argv[] = {name, nullptr};
    static inline std::unique_ptr<QApplication> application;
};
inline const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Runs the panel's event loop until `done` holds; 20 s at most, as the figure may start slowly
// on a loaded machine.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace kzmv::panel_test
