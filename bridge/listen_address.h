#pragma once
// Where the bridge listens: "ADDRESS:PORT", an IPv6 address in brackets ("[::1]:15507"), a
// host name resolved once at start. Port 0 lets the system choose a free one.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/socket_system.h"
#include "core/exceptions.h"

namespace kzmv {

// The documented default: this machine only, port 15507, for TCP and UDP alike.
inline constexpr char DefaultBridgeAddress[] = "127.0.0.1";
inline constexpr std::uint16_t DefaultBridgePort = 15507;

// A faulty --listen value or a name that does not resolve.
class EListenAddress : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EListenAddress"; }
};

struct TListenAddress {
    sockaddr_storage Address{};
    socklen_t Length = 0;

    int Family() const { return Address.ss_family; }
    std::uint16_t Port() const;
    void SetPort(std::uint16_t port);
    // Only this machine can reach it: 127.0.0.0/8, ::1 or ::ffff:127.0.0.0/104.
    bool IsLoopback() const;
    // "127.0.0.1:15507", "[::1]:15507".
    std::string Text() const;
};

// Reads "ADDRESS:PORT"; throws EListenAddress with a message for the user.
TListenAddress ResolveListenAddress(std::string_view text);

}  // namespace kzmv
