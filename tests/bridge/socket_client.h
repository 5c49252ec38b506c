#pragma once
// A plain TCP or UDP client of the bridge for tests, on loopback, with waits that end.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "bridge/socket_system.h"

namespace kzmv::bridge_test {

class TSocketClient {
public:
    // Connects to 127.0.0.1:port over TCP (SOCK_STREAM) or UDP (SOCK_DGRAM); check Connected().
    explicit TSocketClient(std::uint16_t port, int type = SOCK_STREAM)
        : fd_((StartSockets(), socket(AF_INET, type, 0))) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ != NoSocket && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TSocketClient() { Close(); }
    TSocketClient(const TSocketClient&) = delete;
    TSocketClient& operator=(const TSocketClient&) = delete;

    bool Connected() const { return connected_; }
    TSocket Fd() const { return fd_; }
    void Close() {
        if (fd_ != NoSocket) CloseSocket(fd_);
        fd_ = NoSocket;
    }
    // Sends no more, as `nc -N` does at the end of its input; replies still come.
    void HalfClose() {
#ifdef _WIN32
        shutdown(fd_, SD_SEND);
#else
        shutdown(fd_, SHUT_WR);
#endif
    }
    // Closes with a reset instead of the orderly end: the peer sees the connection fail.
    void Reset() {
        const linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
        Close();
    }

    // Sends everything (blocking); false when the connection failed.
    bool Send(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const std::ptrdiff_t sent = send(fd_, text.data() + done, int(text.size() - done), NoSignal);
            if (sent <= 0) return false;
            done += static_cast<std::size_t>(sent);
        }
        return true;
    }
    // Sends what the socket takes now without waiting; the bytes taken.
    std::size_t SendSome(const std::string& text) {
#ifdef _WIN32
        // Winsock has no flag for one call that does not wait: the socket does not, meanwhile.
        u_long nonBlocking = 1;
        ioctlsocket(fd_, FIONBIO, &nonBlocking);
        const std::ptrdiff_t sent = SendNow(fd_, text.data(), text.size());
        nonBlocking = 0;
        ioctlsocket(fd_, FIONBIO, &nonBlocking);
#else
        const std::ptrdiff_t sent = SendNow(fd_, text.data(), text.size());
#endif
        return sent > 0 ? static_cast<std::size_t>(sent) : 0;
    }

    // The next line without its '\n'; none when nothing came within `wait` or the connection ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const std::size_t newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Readable(left)) return std::nullopt;
            char buffer[65536];
            const std::ptrdiff_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // True when the peer closed the connection within `wait` (after any lines it sent).
    bool SeesEnd(std::chrono::milliseconds wait = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !Readable(left)) return false;
            char buffer[4096];
            const std::ptrdiff_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return true;
        }
    }

private:
#ifdef _WIN32
    static constexpr int NoSignal = 0;  // Windows raises no signal for a closed connection
#else
    static constexpr int NoSignal = MSG_NOSIGNAL;
#endif
    TSocket fd_;
    bool connected_ = false;
    std::string pending_;

    bool Readable(std::chrono::milliseconds wait) {
        TPollEntry entry{fd_, POLLIN, 0};
        return PollSockets({&entry, 1}, wait) > 0;
    }
};

// Waits until `condition` holds, checking every few milliseconds; false when `wait` passed first.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds wait = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kzmv::bridge_test
