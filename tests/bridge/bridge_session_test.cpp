// The bridge's protocol without sockets: what each line is answered with, what reaches the
// figure, motions played against the test's clock, and a client that reads no replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/bridge_session.h"
#include "recording_link.h"

namespace kzmv {

void PrintTo(const TMotorSetting& s, std::ostream* out) { *out << "{" << s.Motor << ", " << s.Setting << "}"; }

namespace {

using namespace std::chrono_literals;
using bridge_test::TRecordingLink;
using TClock = TBridgeSession::TClock;

const TClock::time_point T0 = TClock::time_point() + 100s;
const std::string NoWindow = "error: no figure window (class TFormKZMV507) on the display\n";

TEST(BridgeSession, EachLineGetsOneReply) {
    struct Case {
        const char* name;
        std::string input;
        bool windowOpen;
        std::string replies;
        std::vector<TMotorSetting> sent;
    };
    const std::string longLine = std::string(4093, ' ') + "1 1";
    const Case cases[] = {
        {"pairs", "2 200 11 0\n", true, "ok 2\n", {{2, 200}, {11, 0}}},
        {"blank, comment and blanks", "\n# hi\n  \r\n", true, "ok 0\nok 0\nok 0\n", {}},
        {"carriage return before the newline", "3 4\r\n", true, "ok 1\n", {{3, 4}}},
        {"hexadecimal and out of range numbers pass", "0x10 0xff 30 300\n", true, "ok 2\n", {{16, 255}, {30, 300}}},
        {"bad number", "2 x\n", true, "error: column 3: expected a setting, got 'x'\n", {}},
        {"a faulty line between good ones",
         "1 1\n2 2 3\n4 4\n",
         true,
         "ok 1\nerror: column 5: motor 3 has no setting after it\nok 1\n",
         {{1, 1}, {4, 4}}},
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
        TRecordingLink link;
        link.SetWindowOpen(c.windowOpen);
        TBridgeSession session(link);
        session.Receive(c.input);
        session.Run(T0);
        EXPECT_EQ(session.Output(), c.replies);
        EXPECT_EQ(link.Sent(), c.sent);
        EXPECT_FALSE(session.Playing());
    }
}

TEST(BridgeSession, PlayOverUdpIsRefusedByTheLineRunner) {
    TRecordingLink link;
    std::vector<TMotorSetting> settings;
    std::vector<TTextWord> words;
    EXPECT_EQ(RunCommandLine("play", link, settings, words), "error: 'play' works over TCP only");
    EXPECT_EQ(RunCommandLine("5 6 7 8", link, settings, words), "ok 2");
    EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{5, 6}, {7, 8}}));
}

TEST(BridgeSession, AMotionPlaysInRealTimeAndHoldsTheLinesAfterIt) {
    TRecordingLink link;
    TBridgeSession session(link);
    session.Receive("play speed 2\nrate 10\n0 1 0\n400 1 40\nend\n5 5\n");
    session.Run(T0);
    EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{1, 0}}));
    EXPECT_TRUE(session.Playing());
    EXPECT_FALSE(session.WantsInput());
    EXPECT_EQ(session.Output(), "");
    // Twice as fast: 400 ms of motion in 200 ms, a step every 100 ms.
    ASSERT_EQ(session.NextDue(), T0 + 100ms);
    session.Run(T0 + 99ms);
    EXPECT_EQ(link.SentCount(), 1u);
    session.Run(T0 + 100ms);
    EXPECT_EQ(link.Sent().back(), (TMotorSetting{1, 20}));
    session.Run(T0 + 200ms);
    EXPECT_EQ(session.Output(), "ok 3\nok 1\n");
    EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{1, 0}, {1, 20}, {1, 40}, {5, 5}}));
    EXPECT_FALSE(session.Playing());
    EXPECT_EQ(session.NextDue(), std::nullopt);
}

TEST(BridgeSession, AMotionStopsWhenTheWindowGoes) {
    TRecordingLink link;
    TBridgeSession session(link);
    session.Receive("play\nrate 10\n0 1 0\n1000 1 100\nend\n");
    session.Run(T0);
    session.Run(T0 + 100ms);
    link.SetWindowOpen(false);
    session.Run(T0 + 200ms);
    EXPECT_EQ(session.Output(),
              "error: no figure window (class TFormKZMV507) on the display; the motion stopped after 2 commands\n");
    EXPECT_FALSE(session.Playing());
}

TEST(BridgeSession, TheEndOfInput) {
    {
        SCOPED_TRACE("a last line without its newline counts");
        TRecordingLink link;
        TBridgeSession session(link);
        session.Receive("1 1\n2 2");
        session.EndOfInput();
        session.Run(T0);
        EXPECT_EQ(session.Output(), "ok 1\nok 1\n");
        EXPECT_TRUE(session.Finished());
    }
    {
        SCOPED_TRACE("a playing motion stops");
        TRecordingLink link;
        TBridgeSession session(link);
        session.Receive("play\n0 1 0\n1000 1 100\nend\n3 3\n");
        session.Run(T0);
        session.EndOfInput();
        EXPECT_EQ(session.Output(), "error: the connection ended; the motion stopped after 1 commands\n");
        session.Run(T0 + 2s);
        EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{1, 0}}));
        EXPECT_TRUE(session.Finished());
    }
    {
        SCOPED_TRACE("inside a play block");
        TRecordingLink link;
        TBridgeSession session(link);
        session.Receive("play\n0 1 1\n");
        session.EndOfInput();
        session.Run(T0);
        EXPECT_EQ(session.Output(), "error: the input ended inside a play block (no 'end' line)\n");
        EXPECT_TRUE(link.Sent().empty());
        EXPECT_TRUE(session.Finished());
    }
    {
        SCOPED_TRACE("inside a long line");
        TRecordingLink link;
        TBridgeSession session(link);
        session.Receive(std::string(5000, '1'));
        session.Run(T0);
        session.EndOfInput();
        session.Run(T0);
        EXPECT_EQ(session.Output(), "error: line longer than 4096 bytes\n");
        EXPECT_TRUE(session.Finished());
    }
}

TEST(BridgeSession, ALongLineArrivingInPiecesIsAnsweredOnce) {
    TRecordingLink link;
    TBridgeSession session(link);
    for (int piece = 0; piece < 5; ++piece) {
        session.Receive(std::string(3000, piece % 2 == 0 ? '7' : ' '));
        session.Run(T0);
        EXPECT_EQ(session.Output(), "");
        EXPECT_TRUE(session.WantsInput());
    }
    session.Receive("7 7\n1 1\n");
    session.Run(T0);
    EXPECT_EQ(session.Output(), "error: line longer than 4096 bytes\nok 1\n");
    EXPECT_EQ(link.Sent(), (std::vector<TMotorSetting>{{1, 1}}));
}

TEST(BridgeSession, AClientThatReadsNoRepliesIsReadNoFurther) {
    TRecordingLink link;
    TBridgeSession session(link);
    const int lines = 20000;
    std::string input;
    for (int i = 0; i < lines; ++i) input += "1 " + std::to_string(i % 256) + "\n";
    session.Receive(input);
    session.Run(T0);
    // Answering stops once the unread replies reach the bound, and reading stops with it.
    EXPECT_GE(session.Output().size(), MostPendingOutput);
    EXPECT_LT(session.Output().size(), MostPendingOutput + 64);
    EXPECT_FALSE(session.WantsInput());
    EXPECT_LT(link.SentCount(), std::size_t(lines));
    std::size_t replies = 0;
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
