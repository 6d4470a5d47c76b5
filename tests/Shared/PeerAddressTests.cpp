/*
 * Turns address texts into socket addresses and checks the kind that PeerAddress::classify gives
 * each: loopback, non-public or public. The table covers IPv4, IPv6 and IPv4 mapped into IPv6; a
 * second test passes input that holds no usable IP address and expects non-public.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include "Shared/PeerAddress.hpp"

namespace tolva {
namespace {

PeerAddress::Kind classify(const char* text) {
    sockaddr_in v4{};
    if (inet_pton(AF_INET, text, &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        return PeerAddress::classify(reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    }
    sockaddr_in6 v6{};
    EXPECT_EQ(inet_pton(AF_INET6, text, &v6.sin6_addr), 1) << text;
    v6.sin6_family = AF_INET6;
    return PeerAddress::classify(reinterpret_cast<sockaddr*>(&v6), sizeof v6);
}

TEST(PeerAddress, JudgesTheConnectedAddress) {
    using Kind = PeerAddress::Kind;
    struct Case {
        const char* address;
        Kind kind;
    };
    const Case cases[] = {
        {"127.0.0.1", Kind::Loopback},
        {"127.255.0.9", Kind::Loopback},
        {"::1", Kind::Loopback},
        {"::ffff:127.0.0.1", Kind::Loopback},
        {"0.0.0.0", Kind::NonPublic},
        {"::", Kind::NonPublic},
        {"10.1.2.3", Kind::NonPublic},
        {"172.16.0.1", Kind::NonPublic},
        {"172.31.255.255", Kind::NonPublic},
        {"192.168.1.1", Kind::NonPublic},
        {"100.64.0.1", Kind::NonPublic},
        {"100.127.255.255", Kind::NonPublic},
        {"169.254.1.1", Kind::NonPublic},
        {"224.0.0.1", Kind::NonPublic},
        {"255.255.255.255", Kind::NonPublic},
        {"::ffff:10.0.0.1", Kind::NonPublic},
        {"::ffff:192.168.0.1", Kind::NonPublic},
        {"fc00::1", Kind::NonPublic},
        {"fd12:3456::1", Kind::NonPublic},
        {"fe80::1", Kind::NonPublic},
        {"febf::1", Kind::NonPublic},
        {"ff02::1", Kind::NonPublic},
        {"172.32.0.1", Kind::Public},
        {"100.128.0.1", Kind::Public},
        {"8.8.8.8", Kind::Public},
        {"::ffff:8.8.8.8", Kind::Public},
        {"2001:db8::1", Kind::Public},
        {"fec0::1", Kind::Public},
    };
    for (const Case& c : cases) EXPECT_EQ(classify(c.address), c.kind) << c.address;
}

TEST(PeerAddress, RefusesWhatIsNotIP) {
    sockaddr unix{};
    unix.sa_family = AF_UNIX;
    EXPECT_EQ(PeerAddress::classify(&unix, sizeof unix), PeerAddress::Kind::NonPublic);
    EXPECT_EQ(PeerAddress::classify(nullptr, 0), PeerAddress::Kind::NonPublic);
    sockaddr_in shortV4{};
    shortV4.sin_family = AF_INET;
    // A length of 4 covers the family and the port but none of the address bytes.
    EXPECT_EQ(PeerAddress::classify(reinterpret_cast<sockaddr*>(&shortV4), 4),
              PeerAddress::Kind::NonPublic);
}

}  // namespace
}  // namespace tolva
