#pragma once
// The bridge's sockets: a TCP listener and a UDP socket on the same address and port, the TCP
// clients, and one poll() loop that serves them all on one thread, next to the figure link.
//
// No client can hold up another: every socket is non-blocking, a client's replies wait in its
// own buffer, and a client that reads none is simply read no further (bridge_session.h) while
// the others go on. At most MostClients TCP clients at a time; one more is told so and closed.
// UDP datagrams hold lines of commands as over TCP, one or several, and get no reply (a reply
// could be sent to a forged address); a faulty line is logged, at most once a second.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include "bridge/bridge_session.h"
#include "bridge/figure_link.h"
#include "bridge/listen_address.h"

namespace kzmv {

inline constexpr int DefaultMostClients = 16;

// A socket the bridge could not set up.
class EBridgeSocket : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EBridgeSocket"; }
};

struct TBridgeOptions {
    TListenAddress Listen;
    int MostClients = DefaultMostClients;
};

class TBridgeServer {
public:
    // Opens both sockets; port 0 picks a port free for both. Throws EBridgeSocket.
    TBridgeServer(const TBridgeOptions& options, TFigureLink& link, std::ostream& log);
    ~TBridgeServer();
    TBridgeServer(const TBridgeServer&) = delete;
    TBridgeServer& operator=(const TBridgeServer&) = delete;

    // Where it listens, with the port chosen.
    const TListenAddress& Address() const { return address_; }

    // Serves until Stop().
    void Serve();
    // Ends Serve() soon; safe from a signal handler and from another thread.
    void Stop();

    // TCP clients connected now; may be read from another thread.
    int Clients() const { return clientCount_.load(); }

private:
    struct TClient;
    class TDescriptor;

    TFigureLink& link_;
    std::ostream& log_;
    TListenAddress address_;
    int mostClients_;
    std::unique_ptr<TDescriptor> listener_, datagrams_, wake_;
    std::vector<std::unique_ptr<TClient>> clients_;
    std::atomic<int> clientCount_ = 0;
    std::vector<TMotorSetting> settings_;
    std::vector<TTextWord> words_;
    std::vector<char> buffer_;
    std::chrono::steady_clock::time_point nextRecheck_;
    std::chrono::steady_clock::time_point nextDatagramLog_;
    long quietDatagramFaults_ = 0;

    void OpenSockets(const TBridgeOptions& options);
    // Takes the waiting clients; false when out of descriptors.
    bool Accept();
    void ReadDatagrams();
    void ReadFrom(TClient& client);
    bool WriteTo(TClient& client);
    std::chrono::milliseconds Timeout(std::chrono::steady_clock::time_point now) const;
};

}  // namespace kzmv
