/*
 * Turns the --listen text into a socket address and reads one back. ResolveListenAddress splits
 * host and port at the last colon, strips brackets, checks the port, resolves the host and keeps
 * the first result. Port, SetPort, IsLoopback and Text then treat the stored address as IPv6 when
 * its family says so, and as IPv4 otherwise.
 */
#include "bridge/listen_address.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace kzmv {

std::uint16_t TListenAddress::Port() const {
    if (Family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(Address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(Address).sin_port);
}

void TListenAddress::SetPort(std::uint16_t port) {
    if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(Address).sin6_port = htons(port);
    else
        reinterpret_cast<sockaddr_in&>(Address).sin_port = htons(port);
}

bool TListenAddress::IsLoopback() const {
    if (Family() == AF_INET) return (ntohl(reinterpret_cast<const sockaddr_in&>(Address).sin_addr.s_addr) >> 24) == 127;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(Address).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    // Byte 12 is the first byte of the IPv4 address embedded in ::ffff:a.b.c.d.
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
}

std::string TListenAddress::Text() const {
    char host[INET6_ADDRSTRLEN] = {};
    const void* raw = Family() == AF_INET6
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6&>(Address).sin6_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in&>(Address).sin_addr);
    inet_ntop(Family(), raw, host, sizeof host);
    const std::string port = std::to_string(Port());
    return Family() == AF_INET6 ? "[" + std::string(host) + "]:" + port : std::string(host) + ":" + port;
}

TListenAddress ResolveListenAddress(std::string_view text) {
    const std::string wanted =
        "--listen wants ADDRESS:PORT (for example 127.0.0.1:15507 or [::1]:15507), not '" + std::string(text) + "'";
    // The last colon is the one before the port, so "[::1]:15507" splits as "[::1]" and "15507". A
    // colon at 0 leaves no host.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) throw EListenAddress(wanted);
    std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    // The host is not empty here, since colon is above 0. "[]" fails the size test.
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') throw EListenAddress(wanted);
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        throw EListenAddress(wanted + ": put an IPv6 address in brackets");
    }
    unsigned port = 0;
    const auto [rest, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The rest test rejects trailing text such as "80x", and from_chars takes no sign. "65536"
    // passes parsing but fails the range test.
    if (portText.empty() || error != std::errc() || rest != portText.data() + portText.size() || port > 65535)
        throw EListenAddress(wanted + ": the port is a number from 0 to 65535");

    StartSockets();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string hostText(host);
    // The service "0" is numeric, so no service name is looked up. The real port is set afterwards
    // with SetPort.
    const int status = getaddrinfo(hostText.c_str(), "0", &hints, &found);
    if (status != 0 || found == nullptr)
        throw EListenAddress("cannot resolve '" + hostText + "': " + gai_strerror(status));
    // Frees the result list on every way out of the function, the return included.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    TListenAddress address;
    std::memcpy(&address.Address, found->ai_addr, found->ai_addrlen);
    address.Length = found->ai_addrlen;
    address.SetPort(static_cast<std::uint16_t>(port));
    return address;
}

}  // namespace kzmv
