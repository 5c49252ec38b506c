// The bridge's sockets on loopback, with the recording link in place of the figure window:
// many commands with none lost, faulty input answered while the bridge stays up, a slow or
// stalled client beside a working one, the bound on clients and idle clients, UDP datagrams,
// motions that play while others are served, the ends of a connection, and the bridge's stop.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "bridge/bridge_server.h"
#include "tests/bridge/recording_link.h"
#include "tests/bridge/socket_client.h"

namespace kzmv {
namespace {

using namespace std::chrono_literals;
using bridge_test::TRecordingLink;
using bridge_test::TSocketClient;
using bridge_test::WaitFor;

// A bridge on 127.0.0.1 at a port of the system's choosing, served by a thread of its own.
class TRunningBridge {
public:
    explicit TRunningBridge(int mostClients = DefaultMostClients, TSessionLimits limits = {})
        : server_({ResolveListenAddress("127.0.0.1:0"), mostClients, limits}, link_, log_),
          thread_([this] { server_.Serve(); }) {}
    ~TRunningBridge() { Stop(); }
    void Stop() {
        if (!thread_.joinable()) return;
        server_.Stop();
        thread_.join();
    }
    std::uint16_t Port() const { return server_.Address().Port(); }
    TRecordingLink& Link() { return link_; }
    int Clients() const { return server_.Clients(); }
    // What the bridge logged; only once it has stopped.
    std::string StopAndReadLog() {
        Stop();
        return log_.str();
    }

private:
    TRecordingLink link_;
    std::ostringstream log_;
    TBridgeServer server_;
    std::thread thread_;
};

TEST(BridgeServer, TakesAHundredThousandCommandsOverTcpWithNoneLost) {
    TRunningBridge bridge;
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Connected());
    const int commands = 100000;
    std::vector<TMotorSetting> expected;
    std::string text;
    for (int i = 0; i < commands; ++i) {
        expected.push_back({i % 26, i % 256});
        text += std::to_string(i % 26) + " " + std::to_string(i % 256) + "\n";
    }
    // Replies are read while the lines go out: a client that reads none is read no further.
    std::thread writer([&] { EXPECT_TRUE(client.Send(text)); });
    int oks = 0;
    for (int i = 0; i < commands; ++i) {
        const std::optional<std::string> reply = client.ReadLine();
        if (!reply) break;
        oks += reply->starts_with("ok 1");  // motors 4, 22 and 23 with a warning
    }
    writer.join();
    EXPECT_EQ(oks, commands);
    EXPECT_EQ(bridge.Link().Sent(), expected);
    // Lines that arrive together go out together.
    EXPECT_LT(bridge.Link().Flushes(), commands / 4);
}

TEST(BridgeServer, FaultyInputIsAnsweredAndTheBridgeStaysUp) {
    TRunningBridge bridge;
    struct Case {
        const char* name;
        std::string line;
        std::string reply;
    };
    const Case cases[] = {
        {"a line of 10000 bytes", std::string(10000, '5'), "error: line longer than 4096 bytes"},
        {"a line of a megabyte", std::string(1 << 20, ' '), "error: line longer than 4096 bytes"},
        {"a word", "hello", "error: column 1: expected a motor number, got 'hello'"},
        {"a fraction", "1 0.5", "error: column 3: expected a setting, got '0.5'"},
        {"a lone motor", "1 2 3", "error: column 5: motor 3 has no setting after it"},
        {"binary junk", std::string("\xff\xfe\x00\x01", 4),
         "error: column 1: expected a motor number, got '\xff\xfe\\x00\\x01'"},
        {"a motion with a fault", "play\nloop 0\n0 1 1\nend",
         "error: line 1, column 6: 'loop' wants a number of passes from 1 to 1000000, or 'forever', got '0'"},
    };
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Connected());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(client.Send(c.line + "\n"));
        EXPECT_EQ(client.ReadLine(), c.reply);
        ASSERT_TRUE(client.Send("7 7\n"));
        EXPECT_EQ(client.ReadLine(), "ok 1");
    }
    EXPECT_EQ(bridge.Link().SentCount(), std::size(cases));
    bridge.Link().SetWindowOpen(false);
    ASSERT_TRUE(client.Send("7 7\n"));
    EXPECT_EQ(client.ReadLine(), "error: no figure window (class TFormKZMV507) on the display");
    bridge.Link().SetWindowOpen(true);
    ASSERT_TRUE(client.Send("7 7\n"));
    EXPECT_EQ(client.ReadLine(), "ok 1");
}

TEST(BridgeServer, ASlowOrStalledClientDoesNotHoldUpOthers) {
    TRunningBridge bridge;
    // One client floods the bridge and reads no reply; another stops in the middle of a line.
    TSocketClient flooder(bridge.Port());
    TSocketClient staller(bridge.Port());
    ASSERT_TRUE(flooder.Connected() && staller.Connected());
    std::string chunk;
    while (chunk.size() < 65536) chunk += "1 1\n";
    // Up to 16 MB, or until the socket takes no more because the bridge reads no further.
    for (std::size_t flooded = 0; flooded < (16u << 20);) {
        const std::size_t sent = flooder.SendSome(chunk);
        if (sent == 0) break;
        flooded += sent;
        if (sent < chunk.size()) break;
    }
    ASSERT_TRUE(staller.Send("2 "));

    TSocketClient worker(bridge.Port());
    ASSERT_TRUE(worker.Connected());
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(worker.Send("3 " + std::to_string(i) + "\n"));
        ASSERT_EQ(worker.ReadLine(), "ok 1");
    }
    // Once it reads, it is served again.
    std::size_t replies = 0;
    while (replies < 1000) replies += flooder.ReadLine().has_value();
    EXPECT_TRUE(staller.Send("200\n"));
    EXPECT_EQ(staller.ReadLine(), "ok 1");
}

TSessionLimits IdleAfter(std::chrono::milliseconds idle) { return {idle, 10'000ms, 10ms}; }

TEST(BridgeServer, ClientsBeyondItsBoundWaitTheirTurn) {
    TRunningBridge bridge(2);
    TSocketClient first(bridge.Port()), second(bridge.Port());
    ASSERT_TRUE(WaitFor([&] { return bridge.Clients() == 2; }));
    TSocketClient third(bridge.Port());
    ASSERT_TRUE(third.Send("5 5\n"));
    EXPECT_EQ(third.ReadLine(200ms), std::nullopt);
    ASSERT_TRUE(second.Send("6 6\n"));
    EXPECT_EQ(second.ReadLine(), "ok 1");
    first.Close();
    EXPECT_EQ(third.ReadLine(), "ok 1");
    EXPECT_EQ(bridge.Link().Sent(), (std::vector<TMotorSetting>{{6, 6}, {5, 5}}));
}

TEST(BridgeServer, WithoutAnIdleTimeoutClientsBeyondItsBoundAreRefused) {
    TRunningBridge bridge(2, IdleAfter(0ms));
    TSocketClient first(bridge.Port()), second(bridge.Port());
    ASSERT_TRUE(WaitFor([&] { return bridge.Clients() == 2; }));
    TSocketClient third(bridge.Port());
    EXPECT_EQ(third.ReadLine(), "error: too many clients (at most 2)");
    EXPECT_TRUE(third.SeesEnd());
}

// Connections that send nothing held every place forever, and everyone else was refused.
TEST(BridgeServer, IdleClientsAreClosedAndANewOneIsServedWithinTheTimeout) {
    TRunningBridge bridge(DefaultMostClients, IdleAfter(1000ms));
    std::vector<std::unique_ptr<TSocketClient>> idle;
    for (int i = 0; i < DefaultMostClients; ++i) idle.push_back(std::make_unique<TSocketClient>(bridge.Port()));
    ASSERT_TRUE(WaitFor([&] { return bridge.Clients() == DefaultMostClients; }));
    TSocketClient newcomer(bridge.Port());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(newcomer.Send("1 1\n"));
    EXPECT_EQ(newcomer.ReadLine(), "ok 1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    for (auto& client : idle) {
        EXPECT_EQ(client->ReadLine(), "error: idle for 1 s: the bridge closes the connection");
        EXPECT_TRUE(client->SeesEnd());
    }
}

TEST(BridgeServer, AClientWaitingTooLongIsTurnedAway) {
    TRunningBridge bridge(1, IdleAfter(500ms));
    TSocketClient busy(bridge.Port());
    ASSERT_TRUE(busy.Send("play\n0 1 0\n5000 1 100\nend\n"));
    ASSERT_TRUE(WaitFor([&] { return bridge.Link().SentCount() == 1; }));
    TSocketClient waiting(bridge.Port());
    EXPECT_EQ(waiting.ReadLine(), "error: too many clients (at most 1)");
    EXPECT_TRUE(waiting.SeesEnd());
}

TEST(BridgeServer, UdpDatagramsCarryLinesWithoutReplies) {
    TRunningBridge bridge;
    TSocketClient udp(bridge.Port(), SOCK_DGRAM);
    ASSERT_TRUE(udp.Connected());
    ASSERT_TRUE(udp.Send("1 1 2 2\n3 3\nbad\n# comment\n4 4"));
    ASSERT_TRUE(udp.Send("play\n" + std::string(5000, '6') + "\n5 5\n"));
    ASSERT_TRUE(WaitFor([&] { return bridge.Link().SentCount() == 5; }));
    EXPECT_EQ(bridge.Link().Sent(), (std::vector<TMotorSetting>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    const std::string log = bridge.StopAndReadLog();
    EXPECT_NE(log.find("kzmv507-bridge: UDP from 127.0.0.1:"), std::string::npos) << log;
    EXPECT_NE(log.find(": error: column 1: expected a motor number, got 'bad'"), std::string::npos) << log;
}

TEST(BridgeServer, AMotionPlaysOverTcpInRealTime) {
    TRunningBridge bridge;
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Connected());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Send("play\nrate 20\n0 1 0\n300 1 30\nend\n"));
    EXPECT_EQ(client.ReadLine(), "ok 7");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(bridge.Link().Sent(),
              (std::vector<TMotorSetting>{{1, 0}, {1, 5}, {1, 10}, {1, 15}, {1, 20}, {1, 25}, {1, 30}}));
}

// The end of a client's input (`printf 'play ...' | nc -N`) stopped its motion before it played.
TEST(BridgeServer, AClientThatHalfClosesGetsItsMotionPlayedAndItsReplies) {
    TRunningBridge bridge;
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Send("play\nrate 10\n0 1 0\n200 1 20\nend\n3 3\n"));
    client.HalfClose();
    EXPECT_EQ(client.ReadLine(), "ok 3");
    EXPECT_EQ(client.ReadLine(), "ok 1");
    EXPECT_TRUE(client.SeesEnd());
    EXPECT_EQ(bridge.Link().Sent(), (std::vector<TMotorSetting>{{1, 0}, {1, 10}, {1, 20}, {3, 3}}));
}

TEST(BridgeServer, AClientThatResetsStopsItsMotion) {
    TRunningBridge bridge;
    TSocketClient client(bridge.Port());
    ASSERT_TRUE(client.Send("play loop forever\n0 2 0\n500 2 100\n1000 2 0\nend\n"));
    ASSERT_TRUE(WaitFor([&] { return bridge.Link().SentCount() >= 3; }));
    client.Reset();
    ASSERT_TRUE(WaitFor([&] { return bridge.Clients() == 0; }));
    // The session and its motion are gone with the client: nothing more can be sent.
    const std::size_t sent = bridge.Link().SentCount();
    TSocketClient other(bridge.Port());
    ASSERT_TRUE(other.Send("9 9\n"));
    EXPECT_EQ(other.ReadLine(), "ok 1");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(bridge.Link().SentCount(), sent + 1);
}

// A day between two keys one setting apart, played a thousand times slower: its schedule walked
// every point of the grid on the thread that serves the clients, which then served no one and
// did not stop.
TEST(BridgeServer, ALongMotionHoldsUpNeitherOtherClientsNorTheStop) {
    TRunningBridge bridge;
    TSocketClient player(bridge.Port());
    ASSERT_TRUE(player.Send("play speed 0.001\nrate 1000\n0 0 0\n86400000 0 1\nend\n"));
    ASSERT_TRUE(WaitFor([&] { return bridge.Link().SentCount() == 1; }));
    TSocketClient other(bridge.Port());
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(other.Send("9 9\n"));
    EXPECT_EQ(other.ReadLine(), "ok 1");
    const auto answered = std::chrono::steady_clock::now() - asked;
    std::cout << "the second client was answered after "
              << std::chrono::duration_cast<std::chrono::microseconds>(answered).count() << " us\n";
    EXPECT_LT(answered, 100ms);
    const auto stopping = std::chrono::steady_clock::now();
    bridge.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
}

// Out of descriptors, the bridge logged "cannot take a client" ten times a second.
TEST(BridgeServer, RunningOutOfDescriptorsIsToldOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no limit on a process's sockets to lower";
#else
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks open descriptors, which this test takes away";
#endif
    const std::string logFile = ::testing::TempDir() + "descriptors.log";
    int portPipe[2];
    ASSERT_EQ(pipe(portPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A bridge that can open two descriptors more than it has, served for two seconds.
        TRecordingLink link;
        std::ofstream log(logFile);
        TBridgeServer server({ResolveListenAddress("127.0.0.1:0"), DefaultMostClients, {}}, link, log);
        std::thread serving([&] { server.Serve(); });
        const int lowestFree = dup(0);  // the number the next descriptor gets
        close(lowestFree);
        const rlimit limit{rlim_t(lowestFree + 2), rlim_t(lowestFree + 2)};
        const std::uint16_t port = server.Address().Port();
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
        std::this_thread::sleep_for(2s);
        server.Stop();
        serving.join();
        _exit(0);
    }
    std::uint16_t port = 0;
    ASSERT_EQ(read(portPipe[0], &port, sizeof port), ssize_t(sizeof port));
    std::vector<std::unique_ptr<TSocketClient>> clients;
    for (int i = 0; i < 10; ++i) clients.push_back(std::make_unique<TSocketClient>(port));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(logFile);
    int told = 0;
    for (std::string line; std::getline(in, line);) told += line.find("cannot take a client") != std::string::npos;
    EXPECT_EQ(told, 1);
#endif
}

TEST(ListenAddresses, ReadResolvedAndJudged) {
    struct Case {
        const char* text;
        std::string shown;
        bool loopback;
    };
    const Case cases[] = {
        {"127.0.0.1:15507", "127.0.0.1:15507", true},
        {"127.1.2.3:1", "127.1.2.3:1", true},
        {"[::1]:80", "[::1]:80", true},
        {"0.0.0.0:15507", "0.0.0.0:15507", false},
        {"[::]:0", "[::]:0", false},
        {"192.168.1.20:15507", "192.168.1.20:15507", false},
        {"[::ffff:127.0.0.1]:5", "[::ffff:127.0.0.1]:5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TListenAddress address = ResolveListenAddress(c.text);
        EXPECT_EQ(address.Text(), c.shown);
        EXPECT_EQ(address.IsLoopback(), c.loopback);
    }
    const char* const faulty[] = {"",           "15507",           ":15507",      "127.0.0.1",
                                  "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:x", "::1:80",
                                  "[::1:80",    "127.0.0.1:-1"};
    for (const char* text : faulty) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ResolveListenAddress(text), EListenAddress);
    }
}

TEST(ListenAddresses, APortInUseIsReported) {
    TRunningBridge bridge;
    TRecordingLink link;
    std::ostringstream log;
    try {
        TBridgeServer second({ResolveListenAddress("127.0.0.1:" + std::to_string(bridge.Port())), 1, {}}, link, log);
        ADD_FAILURE() << "no error";
    } catch (const EBridgeSocket& e) {
#ifdef _WIN32
        const std::string inUse = SocketErrorText(WSAEADDRINUSE);
#else
        const std::string inUse = "Address already in use";
#endif
        EXPECT_EQ(e.Message(), "cannot listen on 127.0.0.1:" + std::to_string(bridge.Port()) + " (TCP): " + inUse);
    }
}

}  // namespace
}  // namespace kzmv
