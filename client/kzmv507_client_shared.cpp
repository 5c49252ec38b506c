// The parts of the client that are the same on both systems; kzmv507_client.cpp (X11) and
// win32/ hold the rest.
#include "client/kzmv507_client_shared.h"

#include <cstdio>
#include <thread>
#include <vector>

#include "client/kzmv507_client.h"

namespace kzmv507 {

// Builds the TimedOut text, for example "window 0x1a00003 had handled 7 motor messages, not 9,
// when the time was up".
std::string NotHandledInTimeText(unsigned long window, std::uint32_t had, std::uint32_t wanted) {
    return "window " + WindowIdText(window) + " had handled " + std::to_string(had) + " motor messages, not " +
           std::to_string(wanted) + ", when the time was up";
}

std::string WindowIdText(unsigned long windowId) {
    char text[32];
    // %lx writes lowercase hex after the 0x prefix. 32 bytes hold a 64-bit id: 2 + 16 digits + the
    // terminator.
    std::snprintf(text, sizeof text, "0x%lx", windowId);
    return text;
}

bool FigureClient::Connected() const { return connection_ != nullptr; }

void FigureClient::Fail(ClientError error, std::string text) {
    error_ = error;
    errorText_ = std::move(text);
}

// Asks FigureWindows every 100 ms until a window appears or the deadline passes; with a wait of 0
// it looks once. The first window in tree order is used.
bool FigureClient::FindWindow(std::chrono::milliseconds wait) {
    if (!connection_) return false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const std::vector<FigureWindowInfo> windows = FigureWindows();
        if (!windows.empty()) {
            window_ = windows.front().Id;
            // Success clears any error left from an earlier call.
            Fail(ClientError::Ok, {});
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // On failure no earlier window stays in use.
    window_ = 0;
    Fail(ClientError::NoWindow, NoFigureWindowText());
    return false;
}

}  // namespace kzmv507
