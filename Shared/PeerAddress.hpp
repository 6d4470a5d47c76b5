#pragma once

#include <sys/socket.h>

namespace tolva {

// Judges the address a connection is about to be made to, whatever name led there. A host name
// can look public and still resolve to this machine or the local network (or be re-pointed
// between look-up and connect), so remote image loads check every socket's actual peer too.
struct PeerAddress {
    enum class Kind {
        Public,
        Loopback,   // 127.0.0.0/8, ::1, and ::ffff:127.0.0.0/104
        NonPublic,  // unspecified, private, carrier-grade NAT, link-local, unique-local,
                    // multicast and the reserved range above it; also anything not IP
    };
    // IPv4-mapped IPv6 addresses are judged as the IPv4 address they carry.
    static Kind classify(const sockaddr* address, socklen_t length);
};

}  // namespace tolva
