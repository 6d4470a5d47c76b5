/*
 * Sorts a socket address by comparing its raw bytes with fixed ranges. The entry point checks
 * family and length, then hands the address bytes to the IPv4 or IPv6 test, and the latter passes
 * mapped addresses on to the former. Public is the result only when no range matches.
 */
#include "Shared/PeerAddress.hpp"

#include <netinet/in.h>

#include <cstdint>
#include <cstring>

namespace tolva {
namespace {

// The bytes are in network order, so a[0] is the first number of the dotted form.
PeerAddress::Kind classifyIPv4(const uint8_t* a) {
    using Kind = PeerAddress::Kind;
    if (a[0] == 127) return Kind::Loopback;
    if (a[0] == 0 || a[0] == 10) return Kind::NonPublic;                   // this network, private
    if (a[0] == 100 && a[1] >= 64 && a[1] <= 127) return Kind::NonPublic;  // carrier-grade NAT
    if (a[0] == 169 && a[1] == 254) return Kind::NonPublic;                // link-local
    if (a[0] == 172 && a[1] >= 16 && a[1] <= 31) return Kind::NonPublic;   // private
    if (a[0] == 192 && a[1] == 168) return Kind::NonPublic;                // private
    if (a[0] >= 224) return Kind::NonPublic;  // multicast, reserved, broadcast
    return Kind::Public;
}

PeerAddress::Kind classifyIPv6(const uint8_t* a) {
    using Kind = PeerAddress::Kind;
    static constexpr uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(a, mappedPrefix, 12) == 0) return classifyIPv4(a + 12);
    static constexpr uint8_t zeros[15] = {};
    if (std::memcmp(a, zeros, 15) == 0) {
        if (a[15] == 1) return Kind::Loopback;   // ::1
        if (a[15] == 0) return Kind::NonPublic;  // ::
    }
    if ((a[0] & 0xFE) == 0xFC) return Kind::NonPublic;                  // fc00::/7 unique-local
    // The mask keeps the top two bits, so second bytes 0x80 to 0xBF match.
    if (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) return Kind::NonPublic;  // fe80::/10 link-local
    if (a[0] == 0xFF) return Kind::NonPublic;                           // ff00::/8 multicast
    return Kind::Public;
}

}  // namespace

PeerAddress::Kind PeerAddress::classify(const sockaddr* address, socklen_t length) {
    if (!address) return Kind::NonPublic;
    // The length is checked first because the copy reads a whole sockaddr_in; copying avoids
    // relying on the alignment of the caller's buffer.
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        return classifyIPv4(reinterpret_cast<const uint8_t*>(&v4.sin_addr));
    }
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        return classifyIPv6(v6.sin6_addr.s6_addr);
    }
    return Kind::NonPublic;
}

}  // namespace tolva
