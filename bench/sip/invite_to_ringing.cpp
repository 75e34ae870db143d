// INVITE to 180 Ringing on a SIP line over UDP loopback: how long a caller waits for the ring.
// Each call is refused with 480 afterwards, so every INVITE is a new call; each comes from a
// loopback address of its own, as the line takes no more than five calls a second from one.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "support/SipTestKit.h"

using namespace kestrin::siptest;

int main() {
    LineUnderTest line;
    std::vector<double> us;
    const int kCalls = 500;
    for (int i = 0; i < kCalls; ++i) {
        const std::string address =
            "127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250);
        UdpPeer caller(address.c_str());
        Invite invite;
        invite.callId = "bench-" + std::to_string(i);
        invite.branch = "z9hG4bK-bench" + std::to_string(i);
        const std::string text = invite.text(caller.port(), line.port);
        const size_t before = line.events.size();
        const auto start = std::chrono::steady_clock::now();
        caller.send(text, line.port);
        auto m = caller.receiveSip();
        const auto end = std::chrono::steady_clock::now();
        if (!m || m->status != 180) {
            std::fprintf(stderr, "call %d: no 180\n", i);
            return 1;
        }
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        line.events.waitKind(tel::TE_CALLNOTIFICATION, before);
        line.events.lastCall()->Disconnect(tel::DC_NORMAL);
        caller.receiveSip();  // the 480
    }
    std::sort(us.begin(), us.end());
    std::printf(
        "INVITE to 180 Ringing over %d calls: median %.0f us, p90 %.0f us, p99 %.0f us, max %.0f "
        "us\n",
        kCalls, us[us.size() / 2], us[us.size() * 9 / 10], us[us.size() * 99 / 100], us.back());
    return 0;
}
