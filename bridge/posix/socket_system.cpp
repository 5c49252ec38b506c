// The bridge's sockets on POSIX systems; the loop is woken through an eventfd.
#include "bridge/socket_system.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kzmv {

void StartSockets() {}

int LastSocketError() { return errno; }
std::string SocketErrorText(int error) { return std::strerror(error); }
// An interrupted call counts as would-block, so the caller simply tries it again.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }
bool OutOfSockets(int error) { return error == EMFILE || error == ENFILE; }
bool AddressInUse(int error) { return error == EADDRINUSE; }

// The flags are ORed into the type, so the socket is non-blocking and close-on-exec from the
// moment it exists.
TSocket OpenSocket(int family, int type) { return socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

void AllowQuickRebind(TSocket socket) { SetSocketOption(socket, SOL_SOCKET, SO_REUSEADDR, 1); }

void SetSocketOption(TSocket socket, int level, int name, int value) {
    setsockopt(socket, level, name, &value, sizeof value);
}

// accept4 gives the client socket the same two flags in the same call.
TSocket AcceptClient(TSocket listener) { return accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

void CloseSocket(TSocket socket) { close(socket); }

std::ptrdiff_t SendNow(TSocket socket, const char* data, std::size_t size) {
    // MSG_NOSIGNAL makes a send on a closed connection return -1 with EPIPE instead of raising
    // SIGPIPE.
    return send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::ptrdiff_t ReceiveNow(TSocket socket, char* data, std::size_t size) {
    return recv(socket, data, size, MSG_DONTWAIT);
}

std::ptrdiff_t ReceiveFromNow(TSocket socket, char* data, std::size_t size, sockaddr_storage& from,
                              socklen_t& fromLength) {
    return recvfrom(socket, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
}

int PollSockets(std::span<TPollEntry> entries, std::chrono::milliseconds timeout) {
    const int ready = poll(entries.data(), entries.size(), static_cast<int>(timeout.count()));
    // An interrupted poll reads as a timeout, so the loop just goes around again.
    return ready < 0 && errno == EINTR ? 0 : ready;
}

// eventfd returns -1 on failure, which equals NoSocket.
TWakeup::TWakeup() : handle_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

TWakeup::~TWakeup() {
    if (handle_ != NoSocket) close(handle_);
}

void TWakeup::Signal() {
    // An eventfd takes writes of exactly eight bytes and adds their value to its counter.
    const std::uint64_t one = 1;
    // Nothing to do when it fails: the counter is full, so a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = write(handle_, &one, sizeof one);
}

void TWakeup::Drain() {
    std::uint64_t count = 0;
    // One eight-byte read returns the whole counter and resets it to zero, so it takes every
    // pending wake-up at once. On a zero counter it fails with EAGAIN, which is harmless here.
    [[maybe_unused]] const ssize_t got = read(handle_, &count, sizeof count);
}

}  // namespace kzmv
