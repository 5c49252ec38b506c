// The form's window as a controlling program written for Windows sees it: found by its window
// class, reached by window messages posted or sent to it, answering what it publishes, and the
// keys pressed in it.
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "core/exceptions.h"
#include "platform/forms/form.h"
#include "platform/win32/win32_api.h"
#include "protocol/kzmv507_protocol.h"
#include "tests/platform/forms/forms_test_support.h"

namespace kzmv {
namespace {

using test::Reports;
using test::WaitUntil;

// One handled message as the fixture's handlers record it: the number it was registered under and
// both parameters as the handler received them, narrowed to 32 bits. The defaulted comparison lets
// a test check a whole record in one expectation.
struct Received {
    int number;
    std::int32_t param1, param2;
    bool operator==(const Received&) const = default;
};

// Each test gets a fresh form with window class "TFormKZMV507" and handlers for 0x1401 and 0x0407
// that append to received_, so a test can see what reached a handler and in what order.
class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override {
        form_.SetCaption("FormKZMV507");
        // Both handlers are in place before Show, so a message posted as soon as the window can be
        // found already has somewhere to go.
        form_.SetMessageHandler(0x1401, [this](std::int32_t a, std::int32_t b) {
            received_.push_back({0x1401, a, b});
        });
        form_.SetMessageHandler(0x0407, [this](std::int32_t a, std::int32_t b) {
            received_.push_back({0x0407, a, b});
        });
        form_.Show();
        // The window is looked up by class, as an outside program would find it, rather than taken
        // from the form object; the wait covers the time before the class lookup succeeds.
        ASSERT_TRUE(WaitUntil([&] { return FindWindowA("TFormKZMV507", nullptr) != nullptr; }));
        window_ = FindWindowA("TFormKZMV507", nullptr);
    }

    TForm form_{"TFormKZMV507"};
    std::vector<Received> received_;
    HWND window_ = nullptr;
};

TEST_F(WindowMessages, WindowIsFoundByItsClass) {
    char className[64] = {};
    ASSERT_GT(GetClassNameA(window_, className, sizeof className), 0);
    EXPECT_STREQ(className, "TFormKZMV507");
    // The caption changes; the class is how a program finds the window.
    EXPECT_EQ(FindWindowA(nullptr, "FormKZMV507"), window_);
    form_.SetCaption("12.5 FPS");
    EXPECT_EQ(FindWindowA("TFormKZMV507", nullptr), window_);
}

TEST_F(WindowMessages, PostedMessagesReachTheirHandlersWithSignedParameters) {
    struct Case {
        const char* name;
        UINT number;
        long long param1, param2;
    };
    // WPARAM is unsigned and LPARAM is signed, so each parameter goes out through a different
    // cast; narrowing back to 32 bits on the form's side must restore the sign, with -1 in WPARAM
    // and the int32 minimum and maximum as the hard cases.
    const Case cases[] = {
        {"motor command", 0x1401, 2, 200},
        {"negative setting", 0x1401, 25, -200},
        {"extreme values", 0x1401, -2147483647LL - 1, 2147483647LL},
        {"another number", 0x0407, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received_.clear();
        // PostMessage returns at once; the handler runs later on the window's thread, hence the
        // wait before checking.
        ASSERT_TRUE(PostMessageW(window_, c.number, WPARAM(c.param1), LPARAM(c.param2)));
        ASSERT_TRUE(WaitUntil([&] { return !received_.empty(); }));
        // After the wait, exactly one record shows the message was handled once and not repeated.
        ASSERT_EQ(received_.size(), 1u);
        EXPECT_EQ(received_[0], (Received{int(c.number), std::int32_t(c.param1), std::int32_t(c.param2)}));
    }
}

TEST_F(WindowMessages, SentMessageReturnsZeroOnceHandled) {
    // From another thread, as from another program: SendMessage waits for the window's thread.
    std::future<LRESULT> result =
        std::async(std::launch::async, [this] { return SendMessageW(window_, 0x1401, WPARAM(16), LPARAM(137)); });
    // The window belongs to the test thread, so the other thread's SendMessage returns only while
    // WaitUntil lets this thread process messages; a wait that did not do so would never see the
    // future become ready.
    ASSERT_TRUE(WaitUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(result.get(), 0);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], (Received{0x1401, 16, 137}));
}

TEST_F(WindowMessages, OtherNumbersGoToTheDefaultHandling) {
    // 0x1402 has no handler, and 0x0407 loses its handler before this thread processes the posted
    // message, so neither may reach received_.
    ASSERT_TRUE(PostMessageW(window_, 0x1402, 1, 2));
    form_.SetMessageHandler(0x0407, nullptr);
    ASSERT_TRUE(PostMessageW(window_, 0x0407, 5, 6));
    // A system message with no handler of ours does what Windows does with it.
    std::future<LRESULT> renamed = std::async(std::launch::async, [this] {
        return SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Renamed"));
    });
    ASSERT_TRUE(WaitUntil([&] { return renamed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(renamed.get(), TRUE);
    EXPECT_EQ(form_.Caption(), "Renamed");
    // Posted messages arrive in order: once this one is handled the others have been seen.
    ASSERT_TRUE(PostMessageW(window_, 0x1401, 9, 10));
    ASSERT_TRUE(WaitUntil([&] { return !received_.empty(); }));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0], (Received{0x1401, 9, 10}));
}

TEST_F(WindowMessages, PublishedIntegersAreAnsweredToTheMessageOfTheirName) {
    const std::int32_t values[] = {5, -7, -2147483647 - 1};
    form_.PublishIntegers("_KZMV_TEST_VALUES", values);
    // RegisterWindowMessageA gives the same number for the same name in every process, so a
    // controlling program derives the query message from the published name alone.
    const UINT message = RegisterWindowMessageA("_KZMV_TEST_VALUES");
    const UINT unknown = RegisterWindowMessageA("_KZMV_TEST_NOTHING");
    // Asked from another thread, as another program asks: the answers come from the window's thread.
    const auto ask = [&](UINT number, WPARAM index) {
        std::future<LRESULT> answer =
            std::async(std::launch::async, [&] { return SendMessageW(window_, number, index, 0); });
        EXPECT_TRUE(WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        return answer.get();
    };
    // With PublishedLengthQuery as wParam the answer is the count; any other wParam is an index
    // whose value comes back widened to LRESULT, and an index past the end or an unpublished name
    // answers 0.
    EXPECT_EQ(ask(message, kzmv507::PublishedLengthQuery), 3);
    EXPECT_EQ(ask(message, 0), 5);
    EXPECT_EQ(ask(message, 1), -7) << "sign-extended";
    EXPECT_EQ(ask(message, 2), LRESULT(-2147483647 - 1));
    EXPECT_EQ(ask(message, 3), 0) << "past the values";
    EXPECT_EQ(ask(unknown, kzmv507::PublishedLengthQuery), 0) << "nothing published under that name";
    // A new publication replaces the values.
    const std::int32_t fewer[] = {42};
    form_.PublishIntegers("_KZMV_TEST_VALUES", fewer);
    EXPECT_EQ(ask(message, kzmv507::PublishedLengthQuery), 1);
    EXPECT_EQ(ask(message, 0), 42);
}

TEST_F(WindowMessages, KeysNoControlTakesReachTheForm) {
    std::vector<TKeyCode> keys;
    form_.OnKeyDown = [&](TKeyCode key, TShiftState) { keys.push_back(key); };
    ASSERT_TRUE(PostMessageW(window_, WM_KEYDOWN, VK_HOME, 0));
    ASSERT_TRUE(WaitUntil([&] { return !keys.empty(); }));
    EXPECT_EQ(keys, std::vector<TKeyCode>{vkHome});
    // An edit box in the form keeps its keys.
    HWND edit =
        CreateWindowExW(0, L"EDIT", L"text", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window_, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PostMessageW(edit, WM_KEYDOWN, VK_HOME, 0));
    ASSERT_TRUE(PostMessageW(window_, WM_KEYDOWN, VK_END, 0));
    ASSERT_TRUE(WaitUntil([&] { return keys.size() >= 2; }));
    EXPECT_EQ(keys, (std::vector<TKeyCode>{vkHome, TKeyCode(VK_END)}));
    DestroyWindow(edit);
}

TEST_F(WindowMessages, ExceptionInHandlerIsReportedAndTheLoopGoesOn) {
    Reports().clear();
    // The handler's exception is caught on the window's thread and recorded in Reports. A later
    // message then still reaches the replacement handler, which shows message processing continued
    // after the throw.
    form_.SetMessageHandler(0x1401,
                            [](std::int32_t, std::int32_t) { throw EListError("List index out of bounds (30)"); });
    ASSERT_TRUE(PostMessageW(window_, 0x1401, 30, 1));
    ASSERT_TRUE(WaitUntil([&] { return !Reports().empty(); }));
    EXPECT_EQ(Reports()[0].message, "List index out of bounds (30)");
    form_.SetMessageHandler(0x1401, [this](std::int32_t a, std::int32_t b) { received_.push_back({0x1401, a, b}); });
    ASSERT_TRUE(PostMessageW(window_, 0x1401, 1, 2));
    ASSERT_TRUE(WaitUntil([&] { return !received_.empty(); }));
}

}  // namespace
}  // namespace kzmv
