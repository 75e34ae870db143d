// The SIP tests' own UDP peer: a wait ends at its deadline, however late the thread comes to it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

// A window counted down to its deadline leaves a remainder below zero when the thread was kept
// off the CPU past the deadline; receiving with it must return at once instead of waiting for a
// datagram that may never come.
TEST(SipTestKit, AReceiveWhoseDeadlineHasPassedDoesNotWait) {
    UdpPeer peer, late;
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    // Should the receive wait, a datagram two seconds on ends it: the case fails, not hangs.
    std::thread sender([&] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, 2s, [&] { return returned; })) late.send("late", peer.port());
    });
    const auto got = peer.receive(-5ms);
    {
        std::lock_guard lock(mutex);
        returned = true;
    }
    changed.notify_all();
    sender.join();
    EXPECT_FALSE(got) << "waited for a datagram past the deadline";
}

}  // namespace
}  // namespace kestrin::siptest
