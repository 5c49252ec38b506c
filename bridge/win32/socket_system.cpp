// The bridge's sockets on Windows (Winsock 2). The loop is woken through a datagram socket on
// loopback that is connected to itself: WSAPoll waits on sockets only.
#include "bridge/socket_system.h"

#include <algorithm>

namespace kzmv {

void StartSockets() {
    // Once per process; Winsock stays up until the process ends.
    static const bool started = [] {
        WSADATA data;
        // Asks for Winsock 2.2. The static initialiser runs this only once, and a failure is not
        // reported here.
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}

int LastSocketError() { return WSAGetLastError(); }
std::string SocketErrorText(int error) {
    char* text = nullptr;
    // ALLOCATE_BUFFER makes the call allocate the text itself, which is why the pointer's address
    // is passed and the text is freed with LocalFree.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(error), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = length > 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    // Strips trailing line breaks, spaces and periods so the words fit into a sentence. For
    // example, text ending in ".\r\n" loses all three characters.
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    // When there is no system text, the number still appears after a generic name.
    return (words.empty() ? "Winsock error" : words) + " (" + std::to_string(error) + ")";
}
bool WouldBlock(int error) { return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS; }
bool OutOfSockets(int error) { return error == WSAEMFILE || error == WSAENOBUFS; }
// WSAEACCES is treated the same as WSAEADDRINUSE: the port counts as taken.
bool AddressInUse(int error) { return error == WSAEADDRINUSE || error == WSAEACCES; }

namespace {

// Non-blocking, and not handed to child processes.
TSocket Prepared(TSocket socket) {
    if (socket == NoSocket) return socket;
    u_long nonBlocking = 1;
    // FIONBIO with 1 makes the socket non-blocking; here that takes a call separate from creating
    // it.
    ioctlsocket(socket, FIONBIO, &nonBlocking);
    // Also clears inheritance on the handle, which covers sockets from accept, since accept does
    // not get WSA_FLAG_NO_HANDLE_INHERIT.
    SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    return socket;
}

}  // namespace

TSocket OpenSocket(int family, int type) {
    StartSockets();
    return Prepared(WSASocketW(family, type, 0, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT));
}

void AllowQuickRebind(TSocket) {}

void SetSocketOption(TSocket socket, int level, int name, int value) {
    setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

TSocket AcceptClient(TSocket listener) { return Prepared(accept(listener, nullptr, nullptr)); }

void CloseSocket(TSocket socket) { closesocket(socket); }

std::ptrdiff_t SendNow(TSocket socket, const char* data, std::size_t size) {
    // Winsock takes an int length, so a size is capped at 2^30 bytes. A larger buffer goes out as
    // a short count that the caller completes later.
    return send(socket, data, int(std::min<std::size_t>(size, 1 << 30)), 0);
}

std::ptrdiff_t ReceiveNow(TSocket socket, char* data, std::size_t size) {
    return recv(socket, data, int(std::min<std::size_t>(size, 1 << 30)), 0);
}

std::ptrdiff_t ReceiveFromNow(TSocket socket, char* data, std::size_t size, sockaddr_storage& from,
                              socklen_t& fromLength) {
    return recvfrom(socket, data, int(std::min<std::size_t>(size, 1 << 30)), 0, reinterpret_cast<sockaddr*>(&from),
                    &fromLength);
}

int PollSockets(std::span<TPollEntry> entries, std::chrono::milliseconds timeout) {
    const int ready = WSAPoll(entries.data(), ULONG(entries.size()), INT(timeout.count()));
    // An interrupted WSAPoll counts as a timeout, the same as on POSIX.
    return ready == SOCKET_ERROR && WSAGetLastError() == WSAEINTR ? 0 : ready;
}

TWakeup::TWakeup() {
    TSocket socket = OpenSocket(AF_INET, SOCK_DGRAM);
    if (socket == NoSocket) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Binding to loopback with port 0 lets the system pick a free port. getsockname reads that
    // port back into address, and connecting to it sends every datagram to this same socket.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        connect(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // If any step fails, handle_ stays NoSocket, which callers see through Handle().
        closesocket(socket);
        return;
    }
    handle_ = socket;
}

TWakeup::~TWakeup() {
    if (handle_ != NoSocket) closesocket(handle_);
}

void TWakeup::Signal() {
    // Each Signal queues one one-byte datagram.
    const char one = 1;
    // Nothing to do when it fails: the socket's buffer is full, so a wake-up is already pending.
    send(handle_, &one, 1, 0);
}

void TWakeup::Drain() {
    char pending[64];
    // Reads datagrams until recv fails with would-block on the non-blocking socket, taking every
    // pending wake-up in one call.
    while (recv(handle_, pending, sizeof pending, 0) > 0) {
    }
}

}  // namespace kzmv
