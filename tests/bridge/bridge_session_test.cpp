// The bridge's protocol without sockets: what each line is answered with, what reaches the
// figure, motions played against the test's clock on a stage without a thread, the window's
// state and sync, the end of a client's input, idle clients, and a client that reads no replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_session.h"
#include "tests/bridge/recording_link.h"

namespace kzmv {

// gtest looks up PrintTo by argument-dependent lookup, so defining it in kzmv lets failed
// comparisons of TMotorSetting values print as {motor, setting}.
void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

using namespace std::chrono_literals;
using bridge_test::TRecordingLink;
using TClock = TBridgeSession::TClock;

// Every test time is an offset from this fixed point on the session's clock, so no result depends
// on when the test runs.
const TClock::time_point T0 = TClock::time_point() + 100s;
// The reply when the link is not Ready: "error: " before TRecordingLink::Problem() and a newline
// after it.
const std::string NoWindow = "error: no figure window (class TFormKZMV507) on the display\n";

// A session and the stage its motions play on, both run at the test's times.
struct TRig {
    // Members are built in the order they are declared (link, then stage, then session), so both
    // references the session takes are to members that already exist, and the session is destroyed
    // before either of them.
    explicit TRig(const TSessionLimits& limits = {}) : session(link, stage, limits) {}
    // A round of the server: the session's lines, the motions' due steps, their news.
    void Run(TClock::time_point now) {
        // The first session round hands lines and motions to the stage, and the stage then plays
        // what is due at `now`. The second session round takes in what the stage reported, so one
        // Run already shows a motion's end and the lines held after it. The 200 ms check in
        // AMotionPlaysInRealTime relies on this.
        session.Run(now);
        stage.Run(now);
        session.Run(now);
    }
    TRecordingLink link;
    TMotionStage stage;
    TBridgeSession session;
};

// Each case gets a fresh rig and one round at T0. The test then compares the whole output and
// every command the link received, and checks that no motion is left playing.
TEST(BridgeSession, EachLineGetsOneReply) {
    struct Case {
        const char* name;
        std::string input;
        bool windowOpen;
        std::string replies;
        std::vector<TMotorSetting> sent;
    };
    // 4093 spaces plus "1 1" make exactly 4096 bytes. The "longer" case adds one more space (4097
    // bytes), which is refused, while the "2 2" after it still runs.
    const std::string longLine = std::string(4093, ' ') + "1 1";
    // Motors outside 0..25, settings outside 0..255 and motors without a channel are still sent,
    // with a warning. After three warnings the rest are only counted ("and 2 more" of five). A
    // faulty line sends nothing, but its neighbours still run. The junk string is built with an
    // explicit length of 6 so its NUL byte stays in, and unprintable bytes are echoed as \xNN.
    // Errors inside a motion count lines from the line after 'play'. A comment needs no window, so
    // it still gets "ok 0".
    const Case cases[] = {
        {"pairs", "2 200 11 0\n", true, "ok 2\n", {{2, 200}, {11, 0}}},
        {"blank, comment and blanks", "\n# hi\n  \r\n", true, "ok 0\nok 0\nok 0\n", {}},
        {"carriage return before the newline", "3 4\r\n", true, "ok 1\n", {{3, 4}}},
        {"hexadecimal", "0x10 0xff\n", true, "ok 1\n", {{16, 255}}},
        {"commands the window ignores or takes beyond its range pass with a warning",
         "30 300 2 -1 4 5\n",
         true,
         "ok 3 # warning: motor 30 is outside 0..25: the window ignores it; setting -1 of motor 2 is outside "
         "0..255: the window takes it as it is; motor 4 has no channel: it does nothing\n",
         {{30, 300}, {2, -1}, {4, 5}}},
        {"many warnings are counted",
         "26 0 27 0 28 0 29 0 30 0\n",
         true,
         "ok 5 # warning: motor 26 is outside 0..25: the window ignores it; motor 27 is outside 0..25: the "
         "window ignores it; motor 28 is outside 0..25: the window ignores it; and 2 more\n",
         {{26, 0}, {27, 0}, {28, 0}, {29, 0}, {30, 0}}},
        {"bad number", "2 x\n", true, "error: column 3: expected a setting, got 'x'\n", {}},
        {"a faulty line between good ones",
         "1 1\n2 2 3\n5 5\n",
         true,
         "ok 1\nerror: column 5: motor 3 has no setting after it\nok 1\n",
         {{1, 1}, {5, 5}}},
        {"number beyond 32 bits",
         "1 4294967296\n",
         true,
         "error: column 3: expected a setting, got '4294967296'\n",
         {}},
        {"junk bytes",
         std::string("\x01\x02\0 5\n", 6),
         true,
         "error: column 1: expected a motor number, got '\\x01\\x02\\x00'\n",
         {}},
        {"no window", "2 200\n# only a comment\n", false, NoWindow + "ok 0\n", {}},
        {"a line of 4096 bytes is taken", longLine + "\n", true, "ok 1\n", {{1, 1}}},
        {"a longer line is refused whole",
         " " + longLine + "\n2 2\n",
         true,
         "error: line longer than 4096 bytes\nok 1\n",
         {{2, 2}}},
        {"a line waits for its newline", "2 200", true, "", {}},
        {"a fault in a motion names its line and column",
         "play\n0 1 0\n100 26 1\nend\n3 3\n",
         true,
         "error: line 2, column 5: motor 26 is outside 0..25\nok 1\n",
         {{3, 3}}},
        {"an empty motion",
         "play\nend\n",
         true,
         "error: line 1, column 1: no keys: a key is a line TIME_MS MOTOR SETTING [MOTOR SETTING ...]\n",
         {}},
        {"a faulty play line keeps the motion's lines from being commands",
         "play loop 0\n0 1 0\nend\n",
         true,
         "error: column 11: 'loop' wants a number of passes from 1 to 1000000, or 'forever', got '0'\n",
         {}},
        {"an unknown play option",
         "play fast\n0 1 0\nend\n",
         true,
         "error: column 6: expected 'loop' or 'speed', got 'fast'\n",
         {}},
        {"a play option without its value",
         "play speed\n0 1 0\nend\n",
         true,
         "error: column 6: 'speed' wants a factor from 0.001 to 1000\n",
         {}},
        {"a long line inside a motion",
         "play\n0 1 0\n" + std::string(5000, '9') + "\nend\n",
         true,
         "error: line 2, column 4097: the line is longer than 4096 bytes\n",
         {}},
        {"a motion without a window", "play\n0 1 0\nend\n", false, NoWindow, {}},
        {"a motion that plays at once",
         "play # comment\n0 1 0 2 5 # key\n end # done\n",
         true,
         "ok 2\n",
         {{1, 0}, {2, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case keeps sent commands, output and the window's state from
        // leaking between cases.
        TRig rig;
        rig.link.SetWindowOpen(c.windowOpen);
        rig.session.Receive(c.input);
        // One round is enough because every motion in the table either fails or has all its keys
        // at time 0, which the Playing check confirms.
        rig.Run(T0);
        EXPECT_EQ(rig.session.Output(), c.replies);
        EXPECT_EQ(rig.link.Sent(), c.sent);
        EXPECT_FALSE(rig.session.Playing());
    }
}

// RunCommandLine runs a single line with no session behind it. Lines whose answer would have to
// wait are refused, even with leading blanks or a trailing comment, while plain motor/setting
// pairs are still sent.
TEST(BridgeSession, LinesThatWaitAreRefusedByTheLineRunnerOfUdp) {
    TRecordingLink link;
    std::vector<TMotorSetting> settings;
    std::vector<TTextWord> words;
    EXPECT_EQ(RunCommandLine("play", link, settings, words), "error: 'play' works over TCP only");
    EXPECT_EQ(RunCommandLine(" get", link, settings, words), "error: 'get' works over TCP only");
    EXPECT_EQ(RunCommandLine("sync # now", link, settings, words), "error: 'sync' works over TCP only");
    EXPECT_EQ(RunCommandLine("5 6 7 8", link, settings, words), "ok 2");
    EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{5, 6}, {7, 8}}));
}

// The keys are at 0 and 400 ms. At speed 2 they play in 200 ms, and at rate 10 a step comes every
// 100 ms, giving settings 0, 20 (halfway) and 40. The reply "ok 3" counts those three commands,
// and "5 5" waits until the motion ends.
TEST(BridgeSession, AMotionPlaysInRealTimeAndHoldsTheLinesAfterIt) {
    TRig rig;
    rig.session.Receive("play speed 2\nrate 10\n0 1 0\n400 1 40\nend\n5 5\n");
    rig.Run(T0);
    EXPECT_EQ(rig.link.Sent(), (std::vector<TMotorSetting>{{1, 0}}));
    EXPECT_TRUE(rig.session.Playing());
    EXPECT_EQ(rig.session.Output(), "");
    // Twice as fast: 400 ms of motion in 200 ms, a step every 100 ms.
    ASSERT_EQ(rig.stage.NextDue(T0), T0 + 100ms);
    // One millisecond before the step is due nothing new is sent.
    rig.Run(T0 + 99ms);
    EXPECT_EQ(rig.link.SentCount(), 1u);
    rig.Run(T0 + 100ms);
    EXPECT_EQ(rig.link.Sent().back(), (TMotorSetting{1, 20}));
    // Lines that come meanwhile are read, and wait.
    rig.session.Receive("6 6\n");
    // Between steps, "6 6" has been received but is neither answered nor sent.
    rig.Run(T0 + 150ms);
    EXPECT_EQ(rig.session.Output(), "");
    rig.Run(T0 + 200ms);
    EXPECT_EQ(rig.session.Output(), "ok 3\nok 1\nok 1\n");
    EXPECT_EQ(rig.link.Sent(), (std::vector<TMotorSetting>{{1, 0}, {1, 20}, {1, 40}, {5, 5}, {6, 6}}));
    EXPECT_FALSE(rig.session.Playing());
    // Once the motion has ended, the stage has nothing left to do.
    EXPECT_EQ(rig.stage.NextDue(T0 + 200ms), std::nullopt);
}

TEST(BridgeSession, AMotionIsReadAwayFromTheSession) {
    TRig rig;
    rig.session.Receive("play\n0 1 0\n100 1 1\nend\n");
    // Only the session runs here, so the stage has not yet played anything.
    rig.session.Run(T0);
    // The session only hands the text over: until the stage has read it, nothing is known.
    EXPECT_TRUE(rig.session.Playing());
    // The stage is due at once, because it holds text it has not yet read.
    EXPECT_EQ(rig.stage.NextDue(T0), T0);
    rig.stage.Run(T0);
    rig.session.Run(T0);
    EXPECT_EQ(rig.link.Sent(), (std::vector<TMotorSetting>{{1, 0}}));
}

TEST(BridgeSession, AMotionStopsWhenTheWindowGoes) {
    TRig rig;
    // At rate 10 over 1000 ms a step comes every 100 ms. Steps at T0 and T0+100ms reach the link,
    // and the step at 200 ms meets a closed window, whose Send fails, hence "after 2 commands".
    rig.session.Receive("play\nrate 10\n0 1 0\n1000 1 100\nend\n");
    rig.Run(T0);
    rig.Run(T0 + 100ms);
    rig.link.SetWindowOpen(false);
    rig.Run(T0 + 200ms);
    EXPECT_EQ(rig.session.Output(),
              "error: no figure window (class TFormKZMV507) on the display; the motion stopped after 2 commands\n");
    EXPECT_FALSE(rig.session.Playing());
    // The stage lets go of it.
    EXPECT_EQ(rig.stage.NextDue(T0 + 200ms), std::nullopt);
}

// The stage is declared outside the block, so it outlives the session. A motion with 999 ms still
// to go is dropped by the next stage round after its session is destroyed.
TEST(BridgeSession, AMotionWhoseClientHasGoneStops) {
    TRecordingLink link;
    TMotionStage stage;
    {
        TBridgeSession session(link, stage);
        session.Receive("play\n0 1 0\n1000 1 100\nend\n");
        session.Run(T0);
        stage.Run(T0);
    }
    stage.Run(T0 + 1ms);
    EXPECT_EQ(stage.NextDue(T0 + 1ms), std::nullopt);
}

TEST(BridgeSession, TheEndOfInput) {
    {
        SCOPED_TRACE("a last line without its newline counts");
        TRig rig;
        // The unterminated "2 2" runs once the input ends.
        rig.session.Receive("1 1\n2 2");
        rig.session.EndOfInput();
        rig.Run(T0);
        EXPECT_EQ(rig.session.Output(), "ok 1\nok 1\n");
        EXPECT_TRUE(rig.session.Finished());
    }
    {
        // As from `printf 'play ...end\n3 3\n' | nc -N`: the input ends before the motion has played.
        SCOPED_TRACE("a motion plays to its end, and the lines after it run");
        TRig rig;
        // Keys at 0 and 200 ms at rate 10 give settings 0, 10 and 20. The session is Finished only
        // after the motion and the "3 3" held behind it have run.
        rig.session.Receive("play\nrate 10\n0 1 0\n200 1 20\nend\n3 3\n");
        rig.session.EndOfInput();
        rig.Run(T0);
        EXPECT_FALSE(rig.session.Finished());
        rig.Run(T0 + 100ms);
        rig.Run(T0 + 200ms);
        EXPECT_EQ(rig.session.Output(), "ok 3\nok 1\n");
        EXPECT_EQ(rig.link.Sent(), (std::vector<TMotorSetting>{{1, 0}, {1, 10}, {1, 20}, {3, 3}}));
        EXPECT_TRUE(rig.session.Finished());
    }
    {
        SCOPED_TRACE("an endless motion ends with the input");
        TRig rig;
        // A forever loop would never end, so the end of input stops it. "ok 2" counts the two
        // steps sent at T0 and T0+100ms.
        rig.session.Receive("play loop forever\nrate 10\n0 1 0\n200 1 20\nend\n");
        rig.Run(T0);
        rig.Run(T0 + 100ms);
        EXPECT_EQ(rig.session.Output(), "");
        rig.session.EndOfInput();
        rig.Run(T0 + 150ms);
        EXPECT_EQ(rig.session.Output(), "ok 2\n");
        EXPECT_TRUE(rig.session.Finished());
        EXPECT_EQ(rig.stage.NextDue(T0 + 150ms), std::nullopt);
    }
    {
        SCOPED_TRACE("inside a play block");
        TRig rig;
        // A block with no 'end' sends none of its keys.
        rig.session.Receive("play\n0 1 1\n");
        rig.session.EndOfInput();
        rig.Run(T0);
        EXPECT_EQ(rig.session.Output(), "error: the input ended inside a play block (no 'end' line)\n");
        EXPECT_TRUE(rig.link.Sent().empty());
        EXPECT_TRUE(rig.session.Finished());
    }
    {
        SCOPED_TRACE("inside a long line");
        TRig rig;
        // 5000 bytes with no newline are answered with a single error once the input ends.
        rig.session.Receive(std::string(5000, '1'));
        rig.Run(T0);
        rig.session.EndOfInput();
        rig.Run(T0);
        EXPECT_EQ(rig.session.Output(), "error: line longer than 4096 bytes\n");
        EXPECT_TRUE(rig.session.Finished());
    }
}

TEST(BridgeSession, GetAnswersTheWindowsState) {
    TRig rig;
    // HandledBefore + 2 is computed in 32-bit unsigned arithmetic and wraps to 0. The second get
    // lists the motors set so far with their settings, and the first get, before any command,
    // gives only the count.
    rig.session.Receive("get\n2 200 11 0\nget # again\nget 5\n");
    rig.Run(T0);
    const std::string handled = std::to_string(TRecordingLink::HandledBefore);
    EXPECT_EQ(rig.session.Output(), "ok # handled " + handled + "\nok 2\nok 2 200 11 0 # handled " +
                                        std::to_string(TRecordingLink::HandledBefore + 2) +
                                        "\nerror: column 5: unexpected '5' after 'get'\n");
    TRig closed;
    closed.link.SetWindowOpen(false);
    closed.session.Receive("get\n");
    closed.Run(T0);
    EXPECT_EQ(closed.session.Output(), NoWindow);
}

TEST(BridgeSession, SyncAnswersOnceTheWindowHasHandledEverything) {
    TRig rig;
    // With lag 2 the window has handled all but the last two commands, so the sync target of
    // HandledBefore + 3 (which wraps to 1) is not reached while the handled count stands at
    // HandledBefore + 1.
    rig.link.SetLag(2);
    rig.session.Receive("1 1 2 2 3 3\nsync\n5 5\n");
    rig.Run(T0);
    EXPECT_EQ(rig.session.Output(), "ok 3\n");
    // The count wraps past 2^32 on the way: still not there.
    ASSERT_EQ(rig.session.NextDue(), T0 + 10ms);
    rig.Run(T0 + 10ms);
    EXPECT_EQ(rig.session.Output(), "ok 3\n");
    rig.link.SetLag(0);
    rig.Run(T0 + 20ms);
    // "5 5" was held behind the sync and is answered only after it.
    EXPECT_EQ(rig.session.Output(), "ok 3\nok 0\nok 1\n");

    // With these limits the sync gives up at exactly 1000 ms: at 999 ms it still waits, and at
    // 1000 ms it reports both counts.
    TRig late({std::chrono::milliseconds(60'000), std::chrono::milliseconds(1000), std::chrono::milliseconds(10)});
    late.link.SetLag(1);
    late.session.Receive("1 1\nsync\n");
    late.Run(T0);
    late.Run(T0 + 999ms);
    EXPECT_EQ(late.session.Output(), "ok 1\n");
    late.Run(T0 + 1000ms);
    EXPECT_EQ(late.session.Output(), "ok 1\nerror: the window had handled " +
                                         std::to_string(TRecordingLink::HandledBefore) + " motor messages, not " +
                                         std::to_string(TRecordingLink::HandledBefore + 1) +
                                         ", when the time was up\n");
}

TEST(BridgeSession, AnIdleClientIsToldAndClosed) {
    // The first limit is the idle time named in the closing message ("idle for 5 s").
    const TSessionLimits limits{std::chrono::milliseconds(5000), std::chrono::milliseconds(10'000),
                                std::chrono::milliseconds(10)};
    TRig rig(limits);
    rig.Run(T0);
    ASSERT_EQ(rig.session.NextDue(), T0 + 5s);
    rig.session.Receive("1 1\n");
    rig.Run(T0 + 4s);
    // Taking the reply is something done too.
    rig.session.DropOutput(rig.session.Output().size());
    // The line and the taken reply at 4 s count as activity, so the session is still open at 8 s,
    // and by 13 s it has closed.
    rig.Run(T0 + 8s);
    EXPECT_FALSE(rig.session.Closing());
    rig.Run(T0 + 13s);
    EXPECT_TRUE(rig.session.Closing());
    EXPECT_EQ(rig.session.Output(), "error: idle for 5 s: the bridge closes the connection\n");
    EXPECT_FALSE(rig.session.WantsInput());

    SCOPED_TRACE("a playing motion is no idleness");
    TRig playing(limits);
    // The motion runs for 20 s. At 15 s it still counts as activity, and the session has no due
    // time of its own, so the stage's timing governs.
    playing.session.Receive("play\n0 1 0\n20000 1 100\nend\n");
    playing.Run(T0);
    playing.Run(T0 + 15s);
    EXPECT_FALSE(playing.session.Closing());
    EXPECT_EQ(playing.session.NextDue(), std::nullopt);
}

TEST(BridgeSession, ALongLineArrivingInPiecesIsAnsweredOnce) {
    TRecordingLink link;
    TMotionStage stage;
    TBridgeSession session(link, stage);
    for (int piece = 0; piece < 5; ++piece) {
        // Alternating runs of '7' and spaces make 15000 bytes with no newline. Nothing is answered
        // while they arrive, and input is still wanted.
        session.Receive(std::string(3000, piece % 2 == 0 ? '7' : ' '));
        session.Run(T0);
        EXPECT_EQ(session.Output(), "");
        EXPECT_TRUE(session.WantsInput());
    }
    // "7 7\n" ends the long line, which gets one error and sends nothing, and "1 1" then runs
    // normally.
    session.Receive("7 7\n1 1\n");
    session.Run(T0);
    EXPECT_EQ(session.Output(), "error: line longer than 4096 bytes\nok 1\n");
    EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{1, 1}}));
}

TEST(BridgeSession, AClientThatReadsNoRepliesIsReadNoFurther) {
    TRecordingLink link;
    TMotionStage stage;
    TBridgeSession session(link, stage);
    const int lines = 20000;
    std::string input;
    // Each line "1 n" is answered "ok 1\n", five bytes.
    for (int i = 0; i < lines; ++i) input += "1 " + std::to_string(i % 256) + "\n";
    session.Receive(input);
    session.Run(T0);
    // Answering stops once the unread replies reach the bound, and reading stops with it.
    EXPECT_GE(session.Output().size(), MostPendingOutput);
    EXPECT_LT(session.Output().size(), MostPendingOutput + 64);
    EXPECT_FALSE(session.WantsInput());
    EXPECT_LT(link.SentCount(), std::size_t(lines));
    std::size_t replies = 0;
    // Taking all pending output and running again lets the session read and answer more, until
    // every line has been answered.
    while (!session.Output().empty()) {
        for (const char c : session.Output()) replies += c == '\n';
        session.DropOutput(session.Output().size());
        session.Run(T0);
    }
    EXPECT_EQ(replies, std::size_t(lines));
    EXPECT_EQ(link.SentCount(), std::size_t(lines));
    EXPECT_TRUE(session.WantsInput());
}

}  // namespace
}  // namespace kzmv
