// ProcessMessages on either back-end: it runs what waits in the queue at its call and returns,
// even while callbacks keep posting themselves again (the figure window's clock does, so any
// code that pumps messages while the window exists relies on it).
#include <string>
#include <vector>

#include "tests/platform/forms/forms_test_support.h"

namespace kzmv {
namespace {

using test::App;
using test::WaitUntil;

// Posts a callback that records its run and posts itself again, up to `limit` runs in all: a
// back-end that ran what is posted during the call would run it `limit` times in one call.
struct SelfPostingCallback {
    explicit SelfPostingCallback(std::string name, std::vector<std::string>& log, int limit = 1000)
        : name(std::move(name)), log(log), limit(limit) {}
    void Post() {
        App().Post([this] {
            log.push_back(name);
            if (++runs < limit) Post();
        });
    }
    std::string name;
    std::vector<std::string>& log;
    int limit;
    int runs = 0;
};

TEST(ProcessMessages, RunsWhatWaitsAtItsCallAndNotWhatItPostsMeanwhile) {
    // Settle what the application itself left in the queue.
    WaitUntil([] { return false; }, 0.2);
    struct Case {
        const char* name;
        int callbacks;  // self-posting callbacks waiting at the call
    };
    for (const Case c : {Case{"one", 1}, Case{"three, run in the order posted", 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        std::vector<std::unique_ptr<SelfPostingCallback>> callbacks;
        for (int i = 0; i < c.callbacks; ++i) {
            callbacks.push_back(std::make_unique<SelfPostingCallback>("callback " + std::to_string(i), log));
            callbacks.back()->Post();
        }
        App().ProcessMessages();
        std::vector<std::string> expected;
        for (const auto& callback : callbacks) expected.push_back(callback->name);
        EXPECT_EQ(log, expected);
        // Each later call runs one more round.
        App().ProcessMessages();
        EXPECT_EQ(log.size(), 2 * expected.size());
        // Drain them, so that the next case starts from an empty queue.
        for (auto& callback : callbacks) callback->limit = 0;
        App().ProcessMessages();
    }
}

TEST(ProcessMessages, ANestedCallRunsWhatWaitsAndBothReturn) {
    // As the clock's step does: a callback that lets the queue run from inside.
    std::vector<std::string> log;
    SelfPostingCallback repeating("repeating", log);
    App().Post([&] {
        log.push_back("outer");
        repeating.Post();
        App().ProcessMessages();
        log.push_back("outer done");
    });
    App().Post([&] { log.push_back("second"); });
    App().ProcessMessages();
    // The nested call found "second" and the first round of "repeating" waiting; the outer call
    // had seen only its two callbacks, and both have run.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "second", "repeating", "outer done"}));
    repeating.limit = 0;
    App().ProcessMessages();
}

TEST(ProcessMessages, CallbacksPostedMeanwhileRunOnTheNextCall) {
    std::vector<std::string> log;
    App().Post([&] {
        log.push_back("first");
        App().Post([&] { log.push_back("posted by first"); });
    });
    App().ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    ASSERT_TRUE(WaitUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), "posted by first");
}

}  // namespace
}  // namespace kzmv
