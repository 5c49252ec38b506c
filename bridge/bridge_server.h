#pragma once
// The bridge's sockets: a TCP listener and a UDP socket on the same address and port, the TCP
// clients, and one poll loop (poll, or WSAPoll on Windows) that serves them all on one thread,
// next to the figure link.
//
// No client can hold up another: every socket is non-blocking, a client's replies wait in its
// own buffer, a client that reads none is simply read no further (bridge_session.h) while the
// others go on, and motions play on a thread of their own (motion_stage.h). At most MostClients
// TCP clients at a time; those who come while all are taken wait, unread, for a client to leave
// or be closed as idle, and are told "too many clients" and closed if none does within the
// idle timeout (at once without one, or when as many wait as are served). UDP datagrams hold
// lines of commands as over TCP, one or several, and get no reply (a reply could be sent to a
// forged address); a faulty line is logged, at most once a second.
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

#include "bridge/bridge_session.h"
#include "bridge/figure_link.h"
#include "bridge/listen_address.h"

namespace kzmv {

class TWakeup;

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
    TSessionLimits Limits;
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
    struct TWaitingClient;
    class TDescriptor;
    using TClock = std::chrono::steady_clock;

    TFigureLink& link_;
    std::ostream& log_;
    TListenAddress address_;
    int mostClients_;
    TSessionLimits limits_;
    std::unique_ptr<TDescriptor> listener_, datagrams_;
    std::unique_ptr<TWakeup> wake_, motionNews_;
    std::unique_ptr<TMotionThread> motions_;  // after motionNews_, which it writes to
    std::vector<std::unique_ptr<TClient>> clients_;
    std::vector<TWaitingClient> waiting_;
    std::atomic<int> clientCount_ = 0;
    std::vector<TMotorSetting> settings_;
    std::vector<TTextWord> words_;
    std::vector<char> buffer_;
    TClock::time_point nextRecheck_;
    TClock::time_point nextDatagramLog_;
    long quietDatagramFaults_ = 0;
    bool outOfDescriptors_ = false;  // told once until a client is taken again

    void OpenSockets(const TBridgeOptions& options);
    // Takes the waiting clients; false when out of descriptors.
    bool Accept(TClock::time_point now);
    // Serves waiting clients in the slots that are free, and turns away those who waited too long.
    void AdmitWaiting(TClock::time_point now);
    void ReadDatagrams();
    void ReadFrom(TClient& client);
    bool WriteTo(TClient& client);
    std::string Refusal() const;
    std::chrono::milliseconds Timeout(TClock::time_point now) const;
};

}  // namespace kzmv
