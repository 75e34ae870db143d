// A caller played by hand over UDP loopback against a real SIP line: the answers on the wire
// and the events the machine would see.
#include <gtest/gtest.h>

#include <regex>

#include "platform/Error.h"
#include "support/RtpKit.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {
namespace {

using platform::sound::CaptureSink;
using platform::sound::PlaybackSource;

// Plays a SIP caller over loopback sockets against a real line, then checks both the replies on
// the wire and the events the line logs. The fixture owns the line, one socket for signalling, one
// for RTP, and an Invite whose fields a test edits before it is sent. ring() has to come before
// answer(), which picks up the newest offered call; the 200 that answer() returns gives later
// steps the line's media port and the dialog for a BYE. Log positions taken before a step keep
// earlier events from satisfying a later wait.
class SipExchange : public ::testing::Test {
  protected:
    explicit SipExchange(platform::telephony::sip::LineConfig c = config()) : line(std::move(c)) {
        // The SDP has to name the socket the test listens on. The body runs after all members are
        // constructed, so the rtp socket already has its port.
        invite.rtpPort = rtp.port();
    }

    static platform::telephony::sip::LineConfig config() {
        platform::telephony::sip::LineConfig c;
        // Short enough that a second ring arrives while a test is still waiting for it.
        c.ringIntervalMs = 300;
        return c;
    }

    // Sends the INVITE and returns the 180 (failing the test when it does not come).
    SipMessage ring() {
        // Taken before the INVITE goes out, so in a test that rings repeatedly only this INVITE's
        // offer satisfies the wait below.
        const size_t before = line.events.size();
        caller.send(invite.text(caller.port(), line.port), line.port);
        auto m = caller.receiveSip();
        EXPECT_TRUE(m && m->status == 180) << (m ? m->raw : "no answer");
        EXPECT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION, before), 0);
        return m.value_or(SipMessage{});
    }

    // Answers the offering call, checks the 200 and acknowledges it.
    SipMessage answer() {
        // Needs a call that is still offering, so ring() must have run first.
        auto call = line.events.lastCall();
        call->Answer();
        auto ok = caller.receiveSip();
        EXPECT_TRUE(ok && ok->status == 200) << (ok ? ok->raw : "no answer");
        // The EXPECT above does not stop the test. The empty message makes mediaPort() return 0,
        // which the callers that need media assert against.
        if (!ok) return {};
        // The ACK of a 200 repeats the INVITE's CSeq number but is a transaction of its own, hence
        // the separate branch. Without it the line would repeat its 200, and a later receiveSip()
        // could pick that up instead of the message it expects.
        caller.send(
            inDialog("ACK", invite, *ok, caller.port(), line.port, invite.cseq, "z9hG4bK-ack"),
            line.port);
        return *ok;
    }

    static uint16_t mediaPort(const SipMessage& ok) {
        std::smatch m;
        // The first group holds the port. When nothing matches, m stays empty and the result is 0,
        // which is never a usable media port.
        std::regex_search(ok.body, m, std::regex("m=audio ([0-9]+) RTP/AVP"));
        return m.empty() ? 0 : static_cast<uint16_t>(std::stoi(m[1]));
    }

    std::shared_ptr<platform::sound::OutputDevice> waveOut() {
        for (auto& d : line.sound.outputs())
            if (d->info().name == "WaveOut 0") return d;
        return nullptr;
    }
    std::shared_ptr<platform::sound::InputDevice> waveIn() {
        for (auto& d : line.sound.inputs())
            if (d->info().name == "WaveIn 0") return d;
        return nullptr;
    }

    // The decoded audio of the next `frames` RTP packets from the line.
    std::vector<int16_t> hear(int frames, uint16_t* fromPort = nullptr) {
        // Stops at the first packet that takes longer than a second, so the result can be shorter
        // than asked for. With 160-byte payloads, 10 frames give 1600 samples, or 200 ms.
        std::vector<int16_t> heard;
        for (int i = 0; i < frames; ++i) {
            auto p = rtp.receive(1000ms, fromPort);
            if (!p) break;
            // Each payload byte is one u-law sample. The cast keeps codes above 0x7F from turning
            // negative where char is signed.
            for (char c : parseRtp(*p).payload)
                heard.push_back(ulawDecode(static_cast<uint8_t>(c)));
        }
        return heard;
    }

    LineUnderTest line;
    UdpPeer caller;
    UdpPeer rtp;
    Invite invite;
};

TEST_F(SipExchange, AnInviteRingsWithCallerIdAndRingsAgainEachInterval) {
    invite.extraHeaders = "P-Asserted-Identity: \"Alice Example\" <sip:5551234@127.0.0.1>\r\n";
    // The From is anonymous, so the name and number expected below can only come from
    // P-Asserted-Identity.
    invite.from = "<sip:anonymous@anonymous.invalid>;tag=x";
    ring();
    const int notified = line.events.waitKind(tel::TE_CALLNOTIFICATION);
    const int first = line.events.waitKind(tel::TE_ADDRESS);
    EXPECT_EQ(first, notified + 1) << "the first ring comes with the offer";
    // The search starts one past the first ring, so only a repeat after the ring interval can
    // satisfy it.
    EXPECT_GE(line.events.waitKind(tel::TE_ADDRESS, static_cast<size_t>(first) + 1), 0);
    // The offer names the caller: nothing changes it later.
    EXPECT_EQ(line.events.count(tel::TE_CALLINFOCHANGE), 0);

    auto call = line.events.lastCall();
    EXPECT_EQ(call->CallState(), tel::CS_OFFERING);
    EXPECT_EQ(call->CallInfoString(tel::CIS_CALLERIDNAME), "Alice Example");
    EXPECT_EQ(call->CallInfoString(tel::CIS_CALLERIDNUMBER), "5551234");
    auto calls = line.line->Calls();
    ASSERT_EQ(calls->Count(), 1);
    // Items count from 1, so the only call is Item(1).
    EXPECT_EQ(calls->Item(1), call);
}

TEST_F(SipExchange, AWithheldIdentityHasNoCallerId) {
    // This From replaces the default one and no asserted identity is added, so nothing in the
    // INVITE names the caller. Asking for the name then throws instead of giving an empty string.
    invite.from = "\"Anonymous\" <sip:anonymous@anonymous.invalid>;tag=x";
    ring();
    EXPECT_THROW(line.events.lastCall()->CallInfoString(tel::CIS_CALLERIDNAME), platform::Error);
    EXPECT_EQ(line.events.count(tel::TE_CALLINFOCHANGE), 0);
}

TEST_F(SipExchange, WhileNoOneListensAnInviteGets480AndOptionsSaySo) {
    // Sends one OPTIONS and returns its status, or 0 when no answer comes. The branch doubles as
    // the Call-ID, so probes with different branches are separate requests.
    auto options = [&](const std::string& branch) {
        caller.send("OPTIONS sip:kestrin@127.0.0.1 SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" +
                        std::to_string(caller.port()) + ";branch=" + branch +
                        "\r\nMax-Forwards: 70\r\nFrom: <sip:probe@127.0.0.1>;tag=p\r\n"
                        "To: <sip:kestrin@127.0.0.1>\r\nCall-ID: " +
                        branch + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n",
                    line.port);
        auto m = caller.receiveSip();
        return m ? m->status : 0;
    };
    line.line->setNotificationsRegistered(false);
    caller.send(invite.text(caller.port(), line.port), line.port);
    auto m = caller.receiveSip();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, 480);
    EXPECT_EQ(options("z9hG4bK-o1"), 480);
    // The refused INVITE must not leave any event behind, not even a short-lived call.
    EXPECT_EQ(line.events.size(), 0u);

    line.line->setNotificationsRegistered(true);
    // The same switch governs both answers: turning it back on changes the OPTIONS status from 480
    // to 200 on the same line.
    EXPECT_EQ(options("z9hG4bK-o2"), 200);
}

TEST_F(SipExchange, DisconnectingAnOfferingCallAnswersItsCode) {
    const std::pair<tel::DISCONNECT_CODE, int> cases[] = {{tel::DC_REJECTED, 486},
                                                          {tel::DC_NORMAL, 480}};
    int n = 0;
    for (auto [code, status] : cases) {
        SCOPED_TRACE(status);
        // Each round needs its own Call-ID and branch; otherwise the line could take the second
        // INVITE for a repeat of the first.
        invite.callId = "call-" + std::to_string(++n);
        invite.branch = "z9hG4bK-d" + std::to_string(n);
        const size_t before = line.events.size();
        ring();
        auto call = line.events.lastCall();
        call->Disconnect(code);
        auto m = caller.receiveSip();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->status, status);
        EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED, before), 0);
        // The ended call leaves the line's list, but the test's pointer keeps the object alive, so
        // a second Disconnect can be shown to throw.
        EXPECT_EQ(line.line->Calls()->Count(), 0);
        EXPECT_THROW(call->Disconnect(tel::DC_NORMAL), platform::Error);
    }
}

TEST_F(SipExchange, AnsweredCallCarriesAudioBothWaysAndEndsWithTheCallersBye) {
    ring();
    const SipMessage ok = answer();
    EXPECT_GE(line.events.waitState(tel::CS_CONNECTED), 0);
    EXPECT_EQ(ok.header("Content-Type"), "application/sdp");
    for (const char* attr : {"a=rtpmap:0 PCMU/8000", "a=rtpmap:8 PCMA/8000",
                             "a=rtpmap:101 telephone-event/8000", "a=fmtp:101 0-15", "a=ptime:20"})
        EXPECT_NE(ok.body.find(attr), std::string::npos) << attr << "\n" << ok.body;
    const uint16_t port = mediaPort(ok);
    ASSERT_NE(port, 0);

    // Silence while nothing plays, in 20 ms frames numbered one after another.
    uint16_t from = 0;
    auto first = rtp.receive(1000ms, &from);
    ASSERT_TRUE(first);
    EXPECT_EQ(from, port);  // symmetric: sent from the port our SDP names
    // Two packets in a row show the pacing: the sequence number rises by one and the timestamp by
    // 160, which is 20 ms at 8000 Hz.
    const RtpView a = parseRtp(*first), b = parseRtp(*rtp.receive(1000ms));
    EXPECT_EQ(a.type, 0);
    EXPECT_EQ(a.payload.size(), 160u);
    // The cast makes the difference wrap as sequence numbers do: from 65535 to 0 still counts as
    // 1.
    EXPECT_EQ(static_cast<uint16_t>(b.seq - a.seq), 1);
    EXPECT_EQ(b.ts - a.ts, 160u);

    // What the line's WaveOut plays reaches the caller, then silence again.
    auto playing = waveOut()->start(std::make_shared<ConstantSource>(3000, 8000));
    // Ten frames leave room for silence that was on its way before playback began; one matching
    // sample among them is enough.
    std::vector<int16_t> heard = hear(10);
    // u-law is lossy, so an exact match would fail: 3000 comes back as 3004, well within the
    // margin of 100.
    EXPECT_NE(std::find_if(heard.begin(), heard.end(),
                           [](int16_t s) { return std::abs(s - 3000) < 100; }),
              heard.end());

    // The "*" tone: 941 Hz and 1209 Hz in what the caller hears.
    playing.reset();
    auto call = line.events.lastCall();
    call->GenerateDigits("*", tel::LINEDIGITMODE_DTMF);
    heard = hear(15);
    // Each tone is compared with a neighbouring DTMF frequency that "*" does not use. A ratio
    // holds whatever level the tone is generated at.
    EXPECT_GT(tonePower(heard, 941), 50 * tonePower(heard, 697));
    EXPECT_GT(tonePower(heard, 1209), 50 * tonePower(heard, 1477));

    // The caller's audio reaches whoever captures the line's WaveIn.
    auto sink = std::make_shared<CollectingSink>();
    // Capturing starts before the packets go out, so that their audio has somewhere to arrive.
    auto capture = waveIn()->start(sink);
    for (uint16_t i = 0; i < 10; ++i)
        rtp.send(rtpPacket(0, i, 160u * i, std::string(160, static_cast<char>(ulawEncode(-2000)))),
                 port);
    // Waits up to a second for as many samples as were sent, 10 packets of 160. Silence may be
    // among them, so the check looks for just one sample near -2000.
    for (int i = 0; i < 50 && sink->samples().size() < 1600; ++i) std::this_thread::sleep_for(20ms);
    auto said = sink->samples();
    EXPECT_NE(
        std::find_if(said.begin(), said.end(), [](int16_t s) { return std::abs(s + 2000) < 100; }),
        said.end());
    capture.reset();

    // Keys as telephone-events, only from the caller's address; the same key twice is two.
    auto key = [&](const UdpPeer& from, uint8_t code, uint32_t ts) {
        // One press is four packets with the same timestamp, the last carrying the end bit (0x8A
        // against 0x0A). The timestamp is what tells presses apart: both presses of 3 reuse
        // sequence numbers 100 to 103 but start at 7000 and 8000.
        for (int i = 0; i < 4; ++i)
            from.send(rtpPacket(101, static_cast<uint16_t>(100 + i), ts,
                                std::string{char(code), char(i == 3 ? 0x8A : 0x0A), 0, char(160)}),
                      port);
    };
    call->DetectDigits(tel::LINEDIGITMODE_DTMF);
    UdpPeer stranger;
    // Sent ahead of the real keys, so if the line accepted it, a 2 would appear in the digits
    // compared below.
    key(stranger, 2, 6000);
    key(rtp, 3, 7000);
    key(rtp, 3, 8000);
    EXPECT_GE(line.events.waitFor([](const auto& e) { return e.kind == tel::TE_DIGITEVENT; }), 0);
    std::string digits;
    // The wait above returns on the first digit only. This reads the whole log again each time, so
    // the string is cleared first, and gives the second digit up to half a second.
    for (int i = 0; i < 50 && digits.size() < 2; ++i) {
        digits.clear();
        for (auto& e : line.events.entries())
            if (auto* d = dynamic_cast<tel::ITDigitDetectionEvent*>(e.event.get()))
                digits += char(d->Digit());
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(digits, "33");

    const size_t before = line.events.size();
    // A request from the caller inside the dialog needs a CSeq above the INVITE's 1.
    caller.send(inDialog("BYE", invite, ok, caller.port(), line.port, 2, "z9hG4bK-bye"), line.port);
    auto byeOk = caller.receiveSip();
    ASSERT_TRUE(byeOk);
    EXPECT_EQ(byeOk->status, 200);
    EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED, before), 0);
    EXPECT_EQ(call->CallState(), tel::CS_DISCONNECTED);
    EXPECT_THROW(call->Disconnect(tel::DC_NORMAL), platform::Error);
}

TEST_F(SipExchange, ACallerSending30MsPacketsIsCapturedComplete) {
    ring();
    const uint16_t port = mediaPort(answer());
    ASSERT_NE(port, 0);
    auto sink = std::make_shared<CollectingSink>();
    auto capture = waveIn()->start(sink);

    // A phone paces its packets in real time; each packet's samples carry its own value.
    constexpr int kPackets = 25;
    constexpr size_t kSamples = 240;
    // Gives packet k the u-law byte 0x20 + k, so 0x20 to 0x38 over the 25 packets. These decode to
    // distinct non-zero samples, from -7932 to -2876, so a sample tells which packet it came from
    // and is never mistaken for silence.
    auto code = [](int k) { return static_cast<uint8_t>(0x20 + k); };
    auto next = std::chrono::steady_clock::now();
    for (int k = 0; k < kPackets; ++k) {
        // Sleeping until a fixed moment instead of for 30 ms keeps small delays from adding up
        // over the packets.
        std::this_thread::sleep_until(next);
        next += 30ms;
        // RTP timestamps may start anywhere, so this stream begins at 0x80000000 and rises by 240
        // a packet, the number of samples in 30 ms.
        rtp.send(rtpPacket(0, static_cast<uint16_t>(k), 0x80000000u + kSamples * k,
                           std::string(kSamples, static_cast<char>(code(k)))),
                 port);
    }
    const int16_t last = ulawDecode(code(kPackets - 1));
    // Waits up to a second for all 240 samples of the last packet. If they never come, the
    // comparison at the end reports what is missing.
    for (int i = 0; i < 100; ++i) {
        auto said = sink->samples();
        if (std::count(said.begin(), said.end(), last) >= static_cast<long>(kSamples)) break;
        std::this_thread::sleep_for(10ms);
    }
    capture.reset();

    // Silence may come before, between or after packets, but every packet's samples are there
    // in one piece and in order.
    std::vector<std::pair<int16_t, size_t>> runs;
    // Turns the capture into pairs of value and length. A lost packet shows as a missing pair, a
    // cut or repeated one as a length other than 240, and a swapped one as a change of order.
    for (int16_t s : sink->samples()) {
        if (s == 0) continue;
        if (runs.empty() || runs.back().first != s) runs.emplace_back(s, 0);
        ++runs.back().second;
    }
    std::vector<std::pair<int16_t, size_t>> sent;
    for (int k = 0; k < kPackets; ++k) sent.emplace_back(ulawDecode(code(k)), kSamples);
    EXPECT_EQ(runs, sent);
}

// A line that gives up on a silent caller after 400 ms instead of a minute.
class SipExchangeShortMediaTimeout : public SipExchange {
  protected:
    // shortTimeout() has to be static: it runs before the base class, and with it the line, has
    // been built.
    SipExchangeShortMediaTimeout() : SipExchange(shortTimeout()) {}
    static platform::telephony::sip::LineConfig shortTimeout() {
        auto c = config();
        c.mediaTimeoutMs = 400;
        return c;
    }
};

TEST_F(SipExchangeShortMediaTimeout, ACallerWhoStopsSendingRtpIsHungUp) {
    ring();
    const uint16_t port = mediaPort(answer());
    ASSERT_NE(port, 0);
    const size_t before = line.events.size();
    // Well past the timeout in all, but never a pause as long: the call goes on.
    auto next = std::chrono::steady_clock::now();
    // Ten packets 100 ms apart span 900 ms, more than twice the timeout, while no gap comes near
    // 400 ms. The payload is u-law silence, so it is arriving packets that keep the call up, not
    // sound.
    for (uint16_t i = 0; i < 10; ++i) {
        std::this_thread::sleep_until(next);
        next += 100ms;
        rtp.send(rtpPacket(0, i, 160u * i, std::string(160, char(0xFF))), port);
    }
    // A zero timeout looks only at what is already logged; waiting here would use up the pause the
    // next step is about.
    EXPECT_LT(line.events.waitState(tel::CS_DISCONNECTED, before, 0ms), 0);

    // Then nothing more: the line hangs up.
    auto bye = caller.receiveSip(3000ms);
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->method, "BYE");
    EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED, before), 0);
    EXPECT_EQ(line.line->Calls()->Count(), 0);
}

TEST_F(SipExchange, HangingUpAConnectedCallSendsBye) {
    ring();
    answer();
    // On an answered call Disconnect sends a BYE; on one still offering it answers the INVITE with
    // a final status instead.
    line.events.lastCall()->Disconnect(tel::DC_NORMAL);
    auto bye = caller.receiveSip();
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->method, "BYE");
    EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED), 0);
}

TEST_F(SipExchange, TheCallersCancelEndsTheOfferingCall) {
    ring();
    // A CANCEL finds its INVITE by the same branch, and it repeats the Call-ID, From and CSeq
    // number too. With another branch it would match nothing.
    caller.send("CANCEL sip:kestrin@127.0.0.1:" + std::to_string(line.port) +
                    " SIP/2.0\r\n"
                    "Via: SIP/2.0/UDP 127.0.0.1:" +
                    std::to_string(caller.port()) + ";branch=" + invite.branch +
                    "\r\n"
                    "Max-Forwards: 70\r\nFrom: " +
                    invite.from +
                    "\r\nTo: <sip:kestrin@127.0.0.1>\r\n"
                    "Call-ID: " +
                    invite.callId + "\r\nCSeq: 1 CANCEL\r\nContent-Length: 0\r\n\r\n",
                line.port);
    std::vector<int> statuses;
    for (int i = 0; i < 2; ++i)
        if (auto m = caller.receiveSip()) statuses.push_back(m->status);
    // The CANCEL gets its 200 and the INVITE its 487. Sorting makes the check independent of which
    // arrives first.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{200, 487}));
    EXPECT_GE(line.events.waitState(tel::CS_DISCONNECTED), 0);
    EXPECT_EQ(line.line->Calls()->Count(), 0);
}

TEST_F(SipExchange, ShutdownEndsTheCallWithBye) {
    ring();
    answer();
    line.provider->shutdown();
    auto bye = caller.receiveSip();
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->method, "BYE");
    // The call object outlives the shutdown, and by then the call has ended, so hanging up again
    // throws.
    EXPECT_THROW(line.events.lastCall()->Disconnect(tel::DC_NORMAL), platform::Error);
}

TEST_F(SipExchange, BrokenInvitesAreRefusedAndNeverBecomeCalls) {
    struct Case {
        const char* what;
        // Takes the text of a good INVITE and returns it with one thing wrong, so the status can
        // be put down to that change alone.
        std::function<std::string(std::string)> spoil;
        int status;
    };
    // Removes the header up to and including its line end; [^\r]* keeps the match from running
    // into the next header.
    auto drop = [](const std::string& name) {
        return [name](std::string m) {
            return std::regex_replace(m, std::regex(name + ": [^\r]*\r\n"), "");
        };
    };
    // `from` is a regular expression, so one pattern can replace whatever Content-Length the
    // INVITE happens to have.
    auto swap = [](const std::string& from, const std::string& to) {
        return [from, to](std::string m) { return std::regex_replace(m, std::regex(from), to); };
    };
    // Malformed messages get 400. Well-formed ones the line cannot serve get a status that says
    // why: 420 for an extension, 415 for a body type, 488 for codecs, 416 for a URI scheme.
    const std::vector<Case> cases = {
        {"no Call-ID", drop("Call-ID"), 400},
        {"no From", drop("From"), 400},
        {"no To", drop("To"), 400},
        {"no CSeq", drop("CSeq"), 400},
        {"Content-Length past the body", swap("Content-Length: [0-9]+", "Content-Length: 9999"),
         400},
        {"Content-Length not a number", swap("Content-Length: [0-9]+", "Content-Length: -5"), 400},
        {"CSeq of another method", swap("CSeq: 1 INVITE", "CSeq: 1 OPTIONS"), 400},
        {"two Call-IDs", swap("Call-ID: ", "Call-ID: other@x\r\nCall-ID: "), 400},
        {"unknown extension",
         swap("Max-Forwards: 70\r\n", "Max-Forwards: 70\r\nRequire: nothing-known\r\n"), 420},
        {"body not SDP", swap("application/sdp", "text/plain"), 415},
        {"no G.711", swap("RTP/AVP 0 8 101", "RTP/AVP 18 3 97"), 488},
        {"tel Request-URI is fine, but im: is not", swap("INVITE sip:", "INVITE im:"), 416},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Call-ID and branch for each case, so that no answer can belong to an earlier
        // one.
        invite.callId = "bad-" + std::to_string(++n);
        invite.branch = "z9hG4bK-bad" + std::to_string(n);
        caller.send(c.spoil(invite.text(caller.port(), line.port)), line.port);
        auto m = caller.receiveSip();
        ASSERT_TRUE(m) << "no answer";
        EXPECT_EQ(m->status, c.status) << m->raw;
    }
    EXPECT_EQ(line.events.count(tel::TE_CALLNOTIFICATION), 0);

    // The line still takes an ordinary call.
    invite.callId = "good";
    invite.branch = "z9hG4bK-good";
    ring();
}

}  // namespace
}  // namespace kestrin::siptest
