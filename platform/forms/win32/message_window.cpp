// The hidden message-only window of the application: it runs callbacks posted through the
// message queue and the ticks of the timers, so both also run in loops nested in a handler or
// a message box.
#include <algorithm>
#include <deque>
#include <map>

#include "core/exceptions.h"
#include "platform/forms/win32/win32_bridge.h"

namespace kzmv {

namespace {

constexpr UINT RunPostedMessage = WM_APP + 1;
// Posted by ProcessMessages behind what waits in the queue; wParam is the marker's number.
constexpr UINT QueueMarkerMessage = WM_APP + 2;

struct TMessageWindow {
    HWND window = nullptr;
    // One RunPostedMessage is posted per callback; each runs the oldest waiting.
    std::deque<std::function<void()>> posted;
    std::map<UINT_PTR, std::function<void()>> timers;
    UINT_PTR nextTimer = 1;
    // Markers are numbered in the order they are posted and leave the queue in that order.
    WPARAM lastMarkerPosted = 0;
    WPARAM lastMarkerReached = 0;
};

TMessageWindow& State() {
    static TMessageWindow state;
    return state;
}

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TMessageWindow& state = State();
    if (message == RunPostedMessage) {
        if (!state.posted.empty()) {
            const std::function<void()> callback = std::move(state.posted.front());
            state.posted.pop_front();
            callback();  // guarded by whoever posted it
        }
        return 0;
    }
    if (message == QueueMarkerMessage) {
        state.lastMarkerReached = std::max(state.lastMarkerReached, wParam);
        return 0;
    }
    if (message == WM_TIMER) {
        // A copy: the tick may stop its own timer.
        if (const auto found = state.timers.find(wParam); found != state.timers.end()) {
            const std::function<void()> tick = found->second;
            tick();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MessageWindow() {
    TMessageWindow& state = State();
    if (state.window == nullptr) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = MessageWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"KzmvMessageWindow";
        RegisterClassExW(&windowClass);
        state.window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       windowClass.hInstance, nullptr);
        Assert(state.window != nullptr);
    }
    return state.window;
}

}  // namespace

void PostCallback(std::function<void()> callback) {
    HWND window = MessageWindow();
    State().posted.push_back(std::move(callback));
    PostMessageW(window, RunPostedMessage, 0, 0);
}

WPARAM PostQueueMarker() {
    HWND window = MessageWindow();
    const WPARAM marker = ++State().lastMarkerPosted;
    // A full queue takes no marker: the caller then runs until the queue is empty.
    if (!PostMessageW(window, QueueMarkerMessage, marker, 0)) State().lastMarkerReached = marker;
    return marker;
}

bool QueueMarkerReached(WPARAM marker) { return State().lastMarkerReached >= marker; }

UINT_PTR StartTimer(int milliseconds, std::function<void()> tick) {
    TMessageWindow& state = State();
    HWND window = MessageWindow();
    const UINT_PTR timer = state.nextTimer++;
    state.timers.emplace(timer, std::move(tick));
    SetTimer(window, timer, UINT(milliseconds), nullptr);
    return timer;
}

void StopTimer(UINT_PTR timer) {
    TMessageWindow& state = State();
    if (state.window != nullptr) KillTimer(state.window, timer);
    state.timers.erase(timer);
}

}  // namespace kzmv
