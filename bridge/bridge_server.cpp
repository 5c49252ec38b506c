#include "bridge/bridge_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kzmv {

using std::chrono::steady_clock;

namespace {

constexpr std::size_t ReadChunk = 16 << 10;
constexpr std::size_t LargestDatagram = 65536;
constexpr int DatagramsPerRound = 64;
constexpr int AcceptsPerRound = 16;
constexpr auto RecheckInterval = std::chrono::seconds(1);
constexpr auto AcceptPause = std::chrono::milliseconds(100);

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

class TBridgeServer::TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    TDescriptor(TDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Fd() const { return fd_; }

private:
    int fd_;
};

struct TBridgeServer::TClient {
    TClient(TDescriptor socket, TFigureLink& link, TMotionStarter& motions, const TSessionLimits& limits)
        : Socket(std::move(socket)), Session(link, motions, limits) {}
    TDescriptor Socket;
    TBridgeSession Session;
    bool Gone = false;
};

struct TBridgeServer::TWaitingClient {
    TDescriptor Socket;
    steady_clock::time_point Since;
};

namespace {

void Signal(int eventFd) {
    const std::uint64_t one = 1;
    // Nothing to do when it fails: the counter is full, so a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
}

void Drain(int eventFd) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(eventFd, &count, sizeof count);
}

}  // namespace

TBridgeServer::TBridgeServer(const TBridgeOptions& options, TFigureLink& link, std::ostream& log)
    : link_(link), log_(log), mostClients_(options.MostClients), limits_(options.Limits), buffer_(LargestDatagram) {
    OpenSockets(options);
    for (auto* descriptor : {&wake_, &motionNews_}) {
        *descriptor = std::make_unique<TDescriptor>(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if ((*descriptor)->Fd() < 0) throw EBridgeSocket(SystemError("cannot make an event descriptor"));
    }
    motions_ = std::make_unique<TMotionThread>([fd = motionNews_->Fd()] { Signal(fd); });
    nextRecheck_ = steady_clock::now() + RecheckInterval;
}

TBridgeServer::~TBridgeServer() {
    // The sessions cancel their motions before the motion thread stops.
    clients_.clear();
    motions_.reset();
}

void TBridgeServer::OpenSockets(const TBridgeOptions& options) {
    const bool anyPort = options.Listen.Port() == 0;
    // With port 0 the system picks a free TCP port; UDP may have that one taken: pick again.
    for (int attempt = 0; attempt < 50; ++attempt) {
        TListenAddress address = options.Listen;
        auto tcp =
            std::make_unique<TDescriptor>(socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (tcp->Fd() < 0) throw EBridgeSocket(SystemError("cannot make a TCP socket"));
        const int on = 1;
        setsockopt(tcp->Fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (bind(tcp->Fd(), reinterpret_cast<const sockaddr*>(&address.Address), address.Length) != 0)
            throw EBridgeSocket(SystemError("cannot listen on " + address.Text() + " (TCP)"));
        if (listen(tcp->Fd(), SOMAXCONN) != 0)
            throw EBridgeSocket(SystemError("cannot listen on " + address.Text() + " (TCP)"));
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(tcp->Fd(), reinterpret_cast<sockaddr*>(&bound), &length);
        TListenAddress chosen{bound, length};
        address.SetPort(chosen.Port());

        auto udp =
            std::make_unique<TDescriptor>(socket(address.Family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (udp->Fd() < 0) throw EBridgeSocket(SystemError("cannot make a UDP socket"));
        if (bind(udp->Fd(), reinterpret_cast<const sockaddr*>(&address.Address), address.Length) != 0) {
            if (anyPort && errno == EADDRINUSE) continue;
            throw EBridgeSocket(SystemError("cannot listen on " + address.Text() + " (UDP)"));
        }
        listener_ = std::move(tcp);
        datagrams_ = std::move(udp);
        address_ = address;
        return;
    }
    throw EBridgeSocket("cannot find a port free for both TCP and UDP on " + options.Listen.Text());
}

void TBridgeServer::Stop() { Signal(wake_->Fd()); }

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
    constexpr std::size_t FirstClientSlot = 4;
    std::vector<pollfd> fds;
    steady_clock::time_point acceptAgain = steady_clock::now();
    for (;;) {
        steady_clock::time_point now = steady_clock::now();
        const bool accepting = now >= acceptAgain;
        fds.clear();
        fds.push_back({wake_->Fd(), POLLIN, 0});
        fds.push_back({listener_->Fd(), static_cast<short>(accepting ? POLLIN : 0), 0});
        fds.push_back({datagrams_->Fd(), POLLIN, 0});
        fds.push_back({motionNews_->Fd(), POLLIN, 0});
        for (const auto& client : clients_) {
            short events = 0;
            if (client->Session.WantsInput()) events |= POLLIN;
            if (!client->Session.Output().empty()) events |= POLLOUT;
            fds.push_back({client->Socket.Fd(), events, 0});
        }
        std::chrono::milliseconds timeout = Timeout(now);
        if (!accepting) timeout = std::min(timeout, std::chrono::ceil<std::chrono::milliseconds>(acceptAgain - now));
        if (poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) < 0 && errno != EINTR)
            throw EBridgeSocket(SystemError("poll"));
        if (fds[0].revents & POLLIN) {
            Drain(wake_->Fd());
            return;
        }
        if (fds[3].revents & POLLIN) Drain(motionNews_->Fd());
        now = steady_clock::now();

        for (std::size_t i = 0; i < clients_.size(); ++i) {
            TClient& client = *clients_[i];
            const short revents = fds[FirstClientSlot + i].revents;
            if (revents & POLLIN) ReadFrom(client);
            // A reset connection: nobody reads what it asked for, and its motion stops.
            if (revents & (POLLERR | POLLHUP | POLLNVAL)) client.Gone = true;
        }
        for (const auto& client : clients_) client->Session.Run(now);
        link_.Flush();
        for (const auto& client : clients_) {
            if (!client->Gone && !WriteTo(*client)) client->Gone = true;
            // An idle client is told once; what it does not take then is dropped with it.
            if ((client->Session.Finished() && client->Session.Output().empty()) || client->Session.Closing())
                client->Gone = true;
        }
        std::erase_if(clients_, [](const auto& client) { return client->Gone; });
        AdmitWaiting(now);

        // Out of descriptors the listener stays readable: pause instead of spinning on it.
        if ((fds[1].revents & POLLIN) && !Accept(now)) acceptAgain = now + AcceptPause;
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

std::string TBridgeServer::Refusal() const {
    return "error: too many clients (at most " + std::to_string(mostClients_) + ")\n";
}

bool TBridgeServer::Accept(steady_clock::time_point now) {
    for (int i = 0; i < AcceptsPerRound; ++i) {
        TDescriptor socket(accept4(listener_->Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (socket.Fd() < 0) {
            if (errno != EMFILE && errno != ENFILE) break;
            if (!outOfDescriptors_)
                log_ << "kzmv507-bridge: " << SystemError("cannot take a client") << " (said once until one is taken)"
                     << std::endl;
            outOfDescriptors_ = true;
            return false;
        }
        outOfDescriptors_ = false;
        // Replies are short and a client may wait for each: no waiting to fill a packet.
        const int on = 1;
        setsockopt(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (static_cast<int>(clients_.size()) < mostClients_ && waiting_.empty()) {
            clients_.push_back(std::make_unique<TClient>(std::move(socket), link_, *motions_, limits_));
        } else if (limits_.IdleTimeout.count() > 0 && static_cast<int>(waiting_.size()) < mostClients_) {
            waiting_.push_back({std::move(socket), now});
        } else {
            const std::string refusal = Refusal();
            [[maybe_unused]] const ssize_t sent =
                send(socket.Fd(), refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    clientCount_ = static_cast<int>(clients_.size());
    return true;
}

void TBridgeServer::AdmitWaiting(steady_clock::time_point now) {
    std::size_t admitted = 0;
    while (admitted < waiting_.size() && static_cast<int>(clients_.size()) < mostClients_)
        clients_.push_back(
            std::make_unique<TClient>(std::move(waiting_[admitted++].Socket), link_, *motions_, limits_));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(admitted));
    std::erase_if(waiting_, [&](const TWaitingClient& waiting) {
        if (now - waiting.Since < limits_.IdleTimeout) return false;
        const std::string refusal = Refusal();
        [[maybe_unused]] const ssize_t sent =
            send(waiting.Socket.Fd(), refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return true;
    });
    clientCount_ = static_cast<int>(clients_.size());
}

void TBridgeServer::ReadFrom(TClient& client) {
    const ssize_t got = recv(client.Socket.Fd(), buffer_.data(), ReadChunk, MSG_DONTWAIT);
    if (got > 0) {
        client.Session.Receive(std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
    } else if (got == 0) {
        client.Session.EndOfInput();
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        client.Gone = true;
    }
}

bool TBridgeServer::WriteTo(TClient& client) {
    const std::string& output = client.Session.Output();
    if (output.empty()) return true;
    const ssize_t sent = send(client.Socket.Fd(), output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
        client.Session.DropOutput(static_cast<std::size_t>(sent));
        return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void TBridgeServer::ReadDatagrams() {
    for (int i = 0; i < DatagramsPerRound; ++i) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = recvfrom(datagrams_->Fd(), buffer_.data(), buffer_.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) return;
        std::string_view rest(buffer_.data(), static_cast<std::size_t>(got));
        while (!rest.empty()) {
            const std::size_t newline = rest.find('\n');
            const std::string_view line = rest.substr(0, newline);
            rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
            const std::string reply = line.size() > LongestLine
                                          ? "error: line longer than " + std::to_string(LongestLine) + " bytes"
                                          : RunCommandLine(line, link_, settings_, words_);
            if (reply.rfind("error: ", 0) != 0) continue;
            const steady_clock::time_point now = steady_clock::now();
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
