/*
 * Runs the bridge's network side as one poll loop on one thread, over a wake-up socket, the TCP
 * listener, the UDP socket, the motion thread's news socket and each TCP client. Each round builds
 * the poll list, waits until the nearest due time, reads clients, runs every session, flushes the
 * figure link once, writes replies, drops gone clients, admits waiting ones, accepts new ones and
 * reads datagrams. TDescriptor owns one socket, TClient pairs it with a session, and
 * TWaitingClient keeps an accepted socket unread with the time it came. buffer_ serves both TCP
 * reads and UDP datagrams.
 */
#include "bridge/bridge_server.h"

#include <algorithm>
#include <utility>

#include "bridge/socket_system.h"

namespace kzmv {

using std::chrono::steady_clock;

namespace {

// At most this much is read from one client per round, so a client that sends a lot takes a
// bounded share of each round; it fits in buffer_, which is LargestDatagram long.
constexpr std::size_t ReadChunk = 16 << 10;
// buffer_ is made this long so that a whole UDP datagram fits in one receive.
constexpr std::size_t LargestDatagram = 65536;
// Caps the datagrams read per round so a stream of UDP cannot starve the TCP clients; the rest
// stay queued and the socket polls readable again.
constexpr int DatagramsPerRound = 64;
// Caps the connections taken per round for the same reason as DatagramsPerRound.
constexpr int AcceptsPerRound = 16;
// How often link_.Recheck() runs; since Timeout starts from nextRecheck_, it is also the longest a
// poll ever waits.
constexpr auto RecheckInterval = std::chrono::seconds(1);
constexpr auto AcceptPause = std::chrono::milliseconds(100);

// Reads the last socket error, so it must be called right after the failing call, before another
// socket call can change that error.
std::string SystemError(const std::string& what) { return what + ": " + SocketErrorText(LastSocketError()); }

}  // namespace

// Move-only: the user-declared move members remove copying. Move assignment swaps, so the target's
// old socket is closed later, when the moved-from object is destroyed.
class TBridgeServer::TDescriptor {
public:
    explicit TDescriptor(TSocket socket) : socket_(socket) {}
    ~TDescriptor() {
        if (socket_ != NoSocket) CloseSocket(socket_);
    }
    TDescriptor(TDescriptor&& other) noexcept : socket_(std::exchange(other.socket_, NoSocket)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        std::swap(socket_, other.socket_);
        return *this;
    }
    TSocket Socket() const { return socket_; }
    bool Valid() const { return socket_ != NoSocket; }

private:
    TSocket socket_;
};

// Gone marks a client to be erased at the end of the round; erasing destroys the session, which
// cancels its motion, and then closes the socket.
struct TBridgeServer::TClient {
    // The session keeps references to link and motions; the destructor clears clients_ before the
    // motion thread goes, so these stay valid for every session.
    TClient(TDescriptor socket, TFigureLink& link, TMotionStarter& motions, const TSessionLimits& limits)
        : Socket(std::move(socket)), Session(link, motions, limits) {}
    TDescriptor Socket;
    TBridgeSession Session;
    bool Gone = false;
};

// A client taken while all slots are full; nothing is read from it until AdmitWaiting gives it a
// slot or refuses it.
struct TBridgeServer::TWaitingClient {
    TDescriptor Socket;
    steady_clock::time_point Since;
};

// The order is needed: StartSockets before any socket call, and both wake-ups before the motion
// thread whose callback signals motionNews_.
TBridgeServer::TBridgeServer(const TBridgeOptions& options, TFigureLink& link, std::ostream& log)
    : link_(link), log_(log), mostClients_(options.MostClients), limits_(options.Limits), buffer_(LargestDatagram) {
    StartSockets();
    OpenSockets(options);
    for (auto* wakeup : {&wake_, &motionNews_}) {
        *wakeup = std::make_unique<TWakeup>();
        if ((*wakeup)->Handle() == NoSocket) throw EBridgeSocket(SystemError("cannot make a wake-up socket"));
    }
    // The motion thread signals motionNews_ whenever it has news, which makes poll return so Serve
    // runs the sessions that take that news.
    motions_ = std::make_unique<TMotionThread>([news = motionNews_.get()] { news->Signal(); });
    nextRecheck_ = steady_clock::now() + RecheckInterval;
}

TBridgeServer::~TBridgeServer() {
    // The sessions cancel their motions before the motion thread stops.
    clients_.clear();
    motions_.reset();
}

void TBridgeServer::OpenSockets(const TBridgeOptions& options) {
    // Only with port 0 may a UDP bind that finds the port taken be retried on a new port.
    const bool anyPort = options.Listen.Port() == 0;
    // With port 0 the system picks a free TCP port; UDP may have that one taken: pick again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // A fresh copy each attempt, because SetPort changes it below.
        TListenAddress address = options.Listen;
        auto tcp = std::make_unique<TDescriptor>(OpenSocket(address.Family(), SOCK_STREAM));
        if (!tcp->Valid()) throw EBridgeSocket(SystemError("cannot make a TCP socket"));
        AllowQuickRebind(tcp->Socket());
        if (bind(tcp->Socket(), reinterpret_cast<const sockaddr*>(&address.Address), address.Length) != 0)
            throw EBridgeSocket(SystemError("cannot listen on " + address.Text() + " (TCP)"));
        if (listen(tcp->Socket(), SOMAXCONN) != 0)
            throw EBridgeSocket(SystemError("cannot listen on " + address.Text() + " (TCP)"));
        // Reads back the port TCP really bound and gives UDP the same one. Example: port 0, TCP
        // gets 40123, UDP binds 40123; if that is in use, continue destroys both descriptors and
        // tries again, at most 50 times.
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(tcp->Socket(), reinterpret_cast<sockaddr*>(&bound), &length);
        TListenAddress chosen{bound, length};
        address.SetPort(chosen.Port());

        auto udp = std::make_unique<TDescriptor>(OpenSocket(address.Family(), SOCK_DGRAM));
        if (!udp->Valid()) throw EBridgeSocket(SystemError("cannot make a UDP socket"));
        if (bind(udp->Socket(), reinterpret_cast<const sockaddr*>(&address.Address), address.Length) != 0) {
            // A fixed port that UDP cannot bind is an error, not a retry.
            if (anyPort && AddressInUse(LastSocketError())) continue;
            throw EBridgeSocket(SystemError("cannot listen on " + address.Text() + " (UDP)"));
        }
        // The members are set only once both sockets are bound.
        listener_ = std::move(tcp);
        datagrams_ = std::move(udp);
        address_ = address;
        return;
    }
    throw EBridgeSocket("cannot find a port free for both TCP and UDP on " + options.Listen.Text());
}

// Only signals; Serve sees the wake-up readable after its next poll and returns.
void TBridgeServer::Stop() { wake_->Signal(); }

// The earliest of the next recheck, each session's NextDue and each waiting client's idle end.
// Example: recheck in 1 s and a session due in 250.3 ms give 251 ms.
std::chrono::milliseconds TBridgeServer::Timeout(steady_clock::time_point now) const {
    steady_clock::time_point next = nextRecheck_;
    for (const auto& client : clients_)
        if (const auto due = client->Session.NextDue()) next = std::min(next, *due);
    for (const TWaitingClient& waiting : waiting_) next = std::min(next, waiting.Since + limits_.IdleTimeout);
    if (next <= now) return std::chrono::milliseconds(0);
    // Rounded up, so that a wait never ends just before the step it waits for.
    return std::chrono::ceil<std::chrono::milliseconds>(next - now);
}

void TBridgeServer::Serve() {
    // Marks a client left out of fds in slots, so the read step skips it.
    constexpr std::size_t NotPolled = std::size_t(-1);
    std::vector<TPollEntry> fds;
    std::vector<std::size_t> slots;  // each client's entry in fds
    steady_clock::time_point acceptAgain = steady_clock::now();
    for (;;) {
        steady_clock::time_point now = steady_clock::now();
        // While accepting is false the listener stays in fds with no events, so the fixed indices
        // below do not shift.
        const bool accepting = now >= acceptAgain;
        fds.clear();
        // fds[0] to fds[3] are always the wake-up, the listener, the UDP socket and the motion
        // news, in this order; the code after poll reads them by these indices.
        fds.push_back({wake_->Handle(), POLLIN, 0});
        fds.push_back({listener_->Socket(), static_cast<short>(accepting ? POLLIN : 0), 0});
        fds.push_back({datagrams_->Socket(), POLLIN, 0});
        fds.push_back({motionNews_->Handle(), POLLIN, 0});
        slots.clear();
        for (const auto& client : clients_) {
            short events = 0;
            if (client->Session.WantsInput()) events |= POLLIN;
            if (!client->Session.Output().empty()) events |= POLLOUT;
            // Where the end of a client's input is a hang-up on every poll, a client with nothing
            // left to read or write is not polled: the loop would never wait.
            if (events == 0 && HangUpRepeatsAtEndOfInput && client->Session.InputEnded()) {
                slots.push_back(NotPolled);
                continue;
            }
            slots.push_back(fds.size());
            fds.push_back({client->Socket.Socket(), events, 0});
        }
        std::chrono::milliseconds timeout = Timeout(now);
        if (!accepting) timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(acceptAgain - now));
        // A failed poll throws out of Serve.
        if (PollSockets(fds, timeout) < 0) throw EBridgeSocket(SystemError("poll"));
        // A stop returns before any client is touched this round.
        if (fds[0].revents & POLLIN) {
            wake_->Drain();
            return;
        }
        // Draining only clears the signal; the sessions take the motion news themselves in Run.
        if (fds[3].revents & POLLIN) motionNews_->Drain();
        now = steady_clock::now();

        // slots matches clients_ index for index: no client is added or removed between building
        // fds and here.
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            if (slots[i] == NotPolled) continue;
            TClient& client = *clients_[i];
            const short revents = fds[slots[i]].revents;
            // A hang-up is read as well: an orderly end of input reads as such (WSAPoll reports
            // a client's half-close so), a reset fails to read.
            if (revents & (POLLIN | POLLHUP)) ReadFrom(client);
            // A reset connection: nobody reads what it asked for, and its motion stops.
            if (revents & (POLLERR | POLLNVAL)) client.Gone = true;
        }
        // Every session runs, polled or not, so sync looks, motion news and idle times go on for
        // all.
        for (const auto& client : clients_) client->Session.Run(now);
        // One flush after all sessions, so the commands of a round go out together and before any
        // reply says they were sent.
        link_.Flush();
        for (const auto& client : clients_) {
            // Writing after Run sends this round's replies at once; only a real write error, not a
            // full socket, marks the client gone.
            if (!client->Gone && !WriteTo(*client)) client->Gone = true;
            // An idle client is told once; what it does not take then is dropped with it.
            if ((client->Session.Finished() && client->Session.Output().empty()) || client->Session.Closing())
                client->Gone = true;
        }
        // Erasing destroys each gone TClient: its motion is cancelled and its socket closed.
        std::erase_if(clients_, [](const auto& client) { return client->Gone; });
        // Admitting after the erase gives the slots just freed to those already waiting, before
        // Accept takes newcomers.
        AdmitWaiting(now);

        // Out of descriptors the listener stays readable: pause instead of spinning on it.
        if ((fds[1].revents & POLLIN) && !Accept(now)) acceptAgain = now + AcceptPause;
        // A flush after the datagrams sends their commands without waiting for the next round.
        if (fds[2].revents & POLLIN) {
            ReadDatagrams();
            link_.Flush();
        }
        if (now >= nextRecheck_) {
            link_.Recheck();
            nextRecheck_ = now + RecheckInterval;
        }
    }
}

// Sent to a refused client, e.g. with MostClients 16: "error: too many clients (at most 16)".
std::string TBridgeServer::Refusal() const {
    return "error: too many clients (at most " + std::to_string(mostClients_) + ")\n";
}

// Takes up to AcceptsPerRound connections; a failure other than running out of descriptors, such
// as none left to take, ends the round normally.
bool TBridgeServer::Accept(steady_clock::time_point now) {
    for (int i = 0; i < AcceptsPerRound; ++i) {
        TDescriptor socket(AcceptClient(listener_->Socket()));
        if (!socket.Valid()) {
            if (!OutOfSockets(LastSocketError())) break;
            // Logged only on the first of a run of such failures; the flag is cleared once a
            // client is taken.
            if (!outOfDescriptors_)
                log_ << "kzmv507-bridge: " << SystemError("cannot take a client") << " (said once until one is taken)"
                     << std::endl;
            outOfDescriptors_ = true;
            return false;
        }
        outOfDescriptors_ = false;
        // Replies are short and a client may wait for each: no waiting to fill a packet.
        SetSocketOption(socket.Socket(), IPPROTO_TCP, TCP_NODELAY, 1);
        // A newcomer goes straight to a slot only when nobody waits, so those waiting keep their
        // turn.
        if (static_cast<int>(clients_.size()) < mostClients_ && waiting_.empty()) {
            clients_.push_back(std::make_unique<TClient>(std::move(socket), link_, *motions_, limits_));
        } else if (limits_.IdleTimeout.count() > 0 && static_cast<int>(waiting_.size()) < mostClients_) {
            waiting_.push_back({std::move(socket), now});
        } else {
            const std::string refusal = Refusal();
            // One send of the refusal; the socket is closed as it leaves scope, whether or not all
            // of it went.
            SendNow(socket.Socket(), refusal.data(), refusal.size());
        }
    }
    // Published through the atomic for Clients() on other threads.
    clientCount_ = static_cast<int>(clients_.size());
    return true;
}

// Fills free slots from the front of waiting_, in arrival order.
void TBridgeServer::AdmitWaiting(steady_clock::time_point now) {
    std::size_t admitted = 0;
    while (admitted < waiting_.size() && static_cast<int>(clients_.size()) < mostClients_)
        clients_.push_back(
            std::make_unique<TClient>(std::move(waiting_[admitted++].Socket), link_, *motions_, limits_));
    // The entries moved from hold NoSocket, so erasing them closes nothing.
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(admitted));
    // Those who have waited the whole idle timeout are refused and closed as they are erased.
    std::erase_if(waiting_, [&](const TWaitingClient& waiting) {
        if (now - waiting.Since < limits_.IdleTimeout) return false;
        const std::string refusal = Refusal();
        SendNow(waiting.Socket.Socket(), refusal.data(), refusal.size());
        return true;
    });
    clientCount_ = static_cast<int>(clients_.size());
}

// One read per round: data goes to the session, zero bytes is an orderly end of input, would-block
// leaves the client as it is, and any other error marks it gone.
void TBridgeServer::ReadFrom(TClient& client) {
    const std::ptrdiff_t got = ReceiveNow(client.Socket.Socket(), buffer_.data(), ReadChunk);
    if (got > 0) {
        client.Session.Receive(std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
    } else if (got == 0) {
        client.Session.EndOfInput();
    } else if (!WouldBlock(LastSocketError())) {
        client.Gone = true;
    }
}

// A partial send drops only the bytes sent; the rest waits for POLLOUT. False only on a real
// error.
bool TBridgeServer::WriteTo(TClient& client) {
    const std::string& output = client.Session.Output();
    if (output.empty()) return true;
    const std::ptrdiff_t sent = SendNow(client.Socket.Socket(), output.data(), output.size());
    if (sent >= 0) {
        client.Session.DropOutput(static_cast<std::size_t>(sent));
        return true;
    }
    return WouldBlock(LastSocketError());
}

// Each datagram may hold several lines; the last one runs even without a newline, e.g. "1 10\n2
// 20" runs "1 10" and then "2 20".
void TBridgeServer::ReadDatagrams() {
    for (int i = 0; i < DatagramsPerRound; ++i) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const std::ptrdiff_t got =
            ReceiveFromNow(datagrams_->Socket(), buffer_.data(), buffer_.size(), from, fromLength);
        // A failed receive, mostly none left, ends the datagrams for this round.
        if (got < 0) return;
        std::string_view rest(buffer_.data(), static_cast<std::size_t>(got));
        while (!rest.empty()) {
            const std::size_t newline = rest.find('\n');
            const std::string_view line = rest.substr(0, newline);
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
            // An overlong line is not parsed, only answered with the error.
            const std::string reply = line.size() > LongestLine
                                          ? "error: line longer than " + std::to_string(LongestLine) + " bytes"
                                          : RunCommandLine(line, link_, settings_, words_);
            // Replies that are not errors are dropped: UDP gets no answer.
            if (reply.rfind("error: ", 0) != 0) continue;
            const steady_clock::time_point now = steady_clock::now();
            // At most one line a second reaches the log; faults in between are only counted and
            // named with the next line logged.
            if (now < nextDatagramLog_) {
                ++quietDatagramFaults_;
                continue;
            }
            log_ << "kzmv507-bridge: UDP from " << TListenAddress{from, fromLength}.Text() << ": " << reply;
            if (quietDatagramFaults_ > 0) log_ << " (and " << quietDatagramFaults_ << " faulty lines not shown)";
            log_ << std::endl;
            quietDatagramFaults_ = 0;
            nextDatagramLog_ = now + std::chrono::seconds(1);
        }
    }
}

}  // namespace kzmv
