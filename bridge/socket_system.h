#pragma once
// Where the bridge's sockets differ between systems, and nothing more: POSIX sockets with an
// eventfd for waking the loop on Linux, Winsock with WSAPoll and a loopback datagram socket for
// waking it on Windows (posix/ and win32/ implement this header). The server's one code path
// (bridge_server.cpp) is written against it.
#ifdef _WIN32
// OpenGL's two macros, predefined by the Windows build, are winsock2.h's (through windows.h)
// to define; its function-name macros that collide with names of ours go.
#undef APIENTRY
#undef WINGDIAPI
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#undef DispatchMessage
#undef FindWindow
#undef PostMessage
#undef SendMessage
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <span>
#include <string>

namespace kzmv {

#ifdef _WIN32
using TSocket = SOCKET;
using TPollEntry = WSAPOLLFD;
inline const TSocket NoSocket = INVALID_SOCKET;
#else
using TSocket = int;
using TPollEntry = pollfd;
inline constexpr TSocket NoSocket = -1;
#endif

// Makes the system's sockets usable by this process (Winsock's start-up, once); every call
// below that makes a socket or resolves a name does it first.
void StartSockets();

// The last socket call's error, and words for it.
int LastSocketError();
std::string SocketErrorText(int error);
// The call would have had to wait (or was interrupted): try again later.
bool WouldBlock(int error);
// The process or the system has no descriptor or buffer left for a new socket.
bool OutOfSockets(int error);
bool AddressInUse(int error);

// A non-blocking socket that child processes do not inherit, or NoSocket.
TSocket OpenSocket(int family, int type);
// Lets a listener bind its port again at once after a restart (POSIX's SO_REUSEADDR; Windows
// allows that by itself, and its SO_REUSEADDR would let another program share the port).
void AllowQuickRebind(TSocket socket);
void SetSocketOption(TSocket socket, int level, int name, int value);
// A waiting client, non-blocking and not inherited, or NoSocket.
TSocket AcceptClient(TSocket listener);
void CloseSocket(TSocket socket);

// Sends or receives what the socket takes or has now, without waiting and without a signal for
// a closed connection; the bytes moved, or -1 (LastSocketError tells why).
std::ptrdiff_t SendNow(TSocket socket, const char* data, std::size_t size);
std::ptrdiff_t ReceiveNow(TSocket socket, char* data, std::size_t size);
// A datagram, and where it came from.
std::ptrdiff_t ReceiveFromNow(TSocket socket, char* data, std::size_t size, sockaddr_storage& from,
                              socklen_t& fromLength);

// Whether poll reports a client's orderly end of sending as a hang-up on every call for as long
// as the socket is polled (WSAPoll does); POSIX poll reports it as input, read once.
#ifdef _WIN32
inline constexpr bool HangUpRepeatsAtEndOfInput = true;
#else
inline constexpr bool HangUpRepeatsAtEndOfInput = false;
#endif

// Waits for the entries' events; the number ready, 0 after the timeout, or -1 (interrupted
// counts as 0).
int PollSockets(std::span<TPollEntry> entries, std::chrono::milliseconds timeout);

// Wakes a loop that polls its Handle(): Signal is safe from any thread and from a signal
// handler; Drain, from the loop, takes the wake-ups pending.
class TWakeup {
public:
    TWakeup();  // check Handle()
    ~TWakeup();
    TWakeup(const TWakeup&) = delete;
    TWakeup& operator=(const TWakeup&) = delete;

    // NoSocket when it could not be made.
    TSocket Handle() const { return handle_; }
    void Signal();
    void Drain();

private:
    TSocket handle_ = NoSocket;
};

}  // namespace kzmv
