// The SIP tests send messages whose Via headers name documentation addresses (192.0.2.x, a
// broadcast address, example.com hosts), so the stack under test answers towards them. Run as
// root, the whole test program moves into a network namespace of its own before any thread
// starts, with only loopback up, and nothing it sends can leave the machine.
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/PrivateNetwork.h"
#include "support/SipTestKit.h"

namespace {

const bool isolated = kestrin::siptest::enterPrivateNetwork();

}  // namespace

namespace kestrin::siptest {

bool networkIsolated() {
    return isolated;
}

TEST(SipTestNetwork, OnlyLoopbackIsReachableWhenIsolated) {
    if (!isolated) GTEST_SKIP() << "not root: the tests run in the host's network";
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(5060);
    inet_pton(AF_INET, "192.0.2.1", &a.sin_addr);
    const char byte = 0;
    EXPECT_LT(::sendto(fd, &byte, 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(errno, ENETUNREACH);
    ::close(fd);

    UdpPeer x, y;
    x.send("ping", y.port());
    EXPECT_EQ(y.receive(1000ms), "ping");
}

}  // namespace kestrin::siptest
