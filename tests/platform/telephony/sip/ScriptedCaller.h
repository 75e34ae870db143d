#pragma once

// A caller scripted by hand over raw UDP, for what softphones do not do on demand: media from
// another port than its SDP names, several telephone-event rates, a re-INVITE that moves the
// media or holds the call, a 200 that is never acknowledged, SSRC changes, keys sent as INFO,
// a phone behind NAT that names a private address in its Via and Contact.
//
//     ScriptedCaller caller(line.port);          // SIP and RTP sockets on 127.0.0.1
//     caller.ring();                             // INVITE, waits for the 180
//     line.events.lastCall()->Answer();
//     caller.answered();                         // waits for the 200, sends the ACK
//     caller.audio(caller.media, 10, 0x1111);    // ten 20 ms PCMU packets to the line
//     caller.reinvite(caller.offer(other.port(), "sendonly"));
//     caller.bye();
//
// Everything runs on the test's thread; receive calls wait with timeouts, never for ever.

#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/RtpKit.h"
#include "support/SipTestKit.h"

namespace kestrin::siptest {

// An SDP offer of one audio stream.
struct Offer {
    std::string address = "127.0.0.1";  // "0.0.0.0" is the old way to hold
    uint16_t port = 0;
    // "pt name/rate" in the offer's order of preference, e.g. "101 telephone-event/8000".
    std::vector<std::string> formats = {"0 PCMU/8000", "8 PCMA/8000", "101 telephone-event/8000"};
    std::string direction;  // "", "sendrecv", "sendonly", "recvonly", "inactive"
    int version = 1;
    std::string profile = "RTP/AVP";      // "RTP/SAVP" for media that must be SRTP
    std::vector<std::string> attributes;  // further media attributes, e.g. "crypto:1 ..."

    std::string text() const {
        std::string types, maps;
        for (const auto& f : formats) {
            const std::string pt = f.substr(0, f.find(' '));
            types += " " + pt;
            maps +=
                "a=rtpmap:" + f.substr(0, f.find(' ')) + " " + f.substr(f.find(' ') + 1) + "\r\n";
            if (f.find("telephone-event") != std::string::npos)
                maps += "a=fmtp:" + pt + " 0-15\r\n";
        }
        return "v=0\r\no=- 1 " + std::to_string(version) + " IN IP4 " + address +
               "\r\ns=-\r\nc=IN IP4 " + address + "\r\nt=0 0\r\nm=audio " + std::to_string(port) +
               " " + profile + types + "\r\n" + maps + "a=ptime:20\r\n" +
               (direction.empty() ? "" : "a=" + direction + "\r\n") + extra();
    }
    std::string extra() const {
        std::string lines;
        for (const auto& a : attributes) lines += "a=" + a + "\r\n";
        return lines;
    }
};

class ScriptedCaller {
  public:
    // Its sockets on `address`, one of the loopback addresses.
    explicit ScriptedCaller(uint16_t linePort, std::string user = "5551234",
                            const char* address = "127.0.0.1")
        : sip(address), media(address), linePort_(linePort), user_(std::move(user)) {
        offer_.port = media.port();
        sentBy_ = std::string(address) + ":" + std::to_string(sip.port());
    }

    UdpPeer sip;    // signalling
    UdpPeer media;  // the RTP port the first offer names

    // Header lines (each ending in CRLF) the INVITE carries besides its own.
    std::string inviteHeaders;
    // As a phone behind NAT: its Via (with rport) and Contact name `hostPort`, an address of its
    // own network, while its requests still go out from `sip`.
    void behindNat(const std::string& hostPort) {
        sentBy_ = hostPort;
        rport_ = true;
    }

    // The offer the INVITE carries; change it before ring().
    Offer& initialOffer() { return offer_; }
    // An INVITE without an offer: the line offers in its 200, and the ACK carries this answer.
    bool lateOffer = false;
    std::string ackAnswer;
    // A copy of the current offer with another port and direction, for a re-INVITE.
    Offer offer(uint16_t port, const std::string& direction = "") const {
        Offer o = offer_;
        o.port = port;
        o.direction = direction;
        o.version = offer_.version + 1;
        return o;
    }

    // Sends the INVITE; returns the first answer that is not 100 (the 180 as a rule).
    std::optional<SipMessage> ring(const std::string& callId = "scripted-1@127.0.0.1") {
        callId_ = callId;
        cseq_ = inviteCseq_ = 1;
        toTag_.clear();
        send(request("INVITE", "z9hG4bK-inv" + std::to_string(++branches_),
                     lateOffer ? "" : offer_.text()));
        return answerTo("INVITE", 100);
    }

    // Waits for the 200 of the INVITE and, unless told not to, acknowledges it.
    std::optional<SipMessage> answered(bool acknowledge = true,
                                       std::chrono::milliseconds timeout = 2000ms) {
        auto ok = waitStatus(200, timeout);
        if (!ok) return ok;
        toTag_ = ok->header("To");
        if (const uint16_t port = mediaPort(*ok)) lineMedia = port;
        if (acknowledge) ack();
        return ok;
    }
    // The ACK of the latest INVITE (with its CSeq, whatever was sent since).
    void ack() {
        send(request("ACK", "z9hG4bK-ack" + std::to_string(++branches_),
                     lateOffer ? std::exchange(ackAnswer, {}) : "", inviteCseq_));
    }

    // A new offer in the dialog; returns its 200 (acknowledged), or nothing.
    std::optional<SipMessage> reinvite(const Offer& o) {
        offer_ = o;
        inviteCseq_ = ++cseq_;
        send(request("INVITE", "z9hG4bK-re" + std::to_string(++branches_), o.text()));
        auto ok = waitStatus(200, 2000ms);
        if (!ok) return ok;
        if (const uint16_t port = mediaPort(*ok)) lineMedia = port;
        ack();
        return ok;
    }

    std::optional<SipMessage> bye() {
        ++cseq_;
        send(request("BYE", "z9hG4bK-bye" + std::to_string(++branches_), ""));
        return waitStatus(200, 2000ms);
    }

    // An INFO in the dialog; returns its final answer, or nothing.
    std::optional<SipMessage> info(const std::string& contentType, const std::string& body) {
        ++cseq_;
        send(request("INFO", "z9hG4bK-info" + std::to_string(++branches_), body, -1, contentType));
        return answerTo("INFO", 199);
    }

    // The next message of the given status (requests such as BYE are skipped), or nothing.
    std::optional<SipMessage> waitStatus(int status, std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            auto m = sip.receiveSip(std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()));
            if (!m) return m;
            if (m->status == status) return m;
            if (m->status == 0) requests_.push_back(*m);
        }
        return std::nullopt;
    }
    // The next request from the line (a BYE), including one set aside by waitStatus.
    std::optional<SipMessage> waitRequest(std::chrono::milliseconds timeout) {
        if (!requests_.empty()) {
            auto m = requests_.front();
            requests_.erase(requests_.begin());
            return m;
        }
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            auto m = sip.receiveSip(std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()));
            if (!m) return m;
            if (m->status == 0) return m;
        }
        return std::nullopt;
    }

    // The first answer above `above` to our latest request of `method` in this call: answers
    // to other requests (retransmitted 200s of an earlier INVITE, another call's) are passed by,
    // the line's requests set aside for waitRequest.
    std::optional<SipMessage> answerTo(const std::string& method, int above,
                                       std::chrono::milliseconds timeout = 2000ms) {
        const std::string cseq = std::to_string(cseq_) + " " + method;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            auto m = sip.receiveSip(std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()));
            if (!m) return m;
            if (m->status == 0) requests_.push_back(*m);
            if (m->status > above && m->header("Call-ID") == callId_ && m->header("CSeq") == cseq)
                return m;
        }
        return std::nullopt;
    }

    // The line's RTP port in an SDP body (its answer).
    static uint16_t mediaPort(const SipMessage& m) {
        std::smatch found;
        std::regex_search(m.body, found, std::regex("m=audio ([0-9]+) RTP/S?AVP"));
        return found.empty() ? 0 : static_cast<uint16_t>(std::stoi(found[1]));
    }

    // `count` 20 ms packets of one mu-law value from `from` to the line's RTP port, numbered on
    // from the last packets sent with this SSRC. Paced at `gap` (0: all at once).
    void audio(const UdpPeer& from, int count, uint32_t ssrc, uint8_t value = 0x20,
               std::chrono::milliseconds gap = 0ms, uint8_t type = 0) {
        auto& s = streams_[ssrc];
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            if (gap.count()) std::this_thread::sleep_until(next += gap);
            from.send(rtpPacket(type, s.seq++, s.ts, std::string(160, char(value)), false, ssrc),
                      lineMedia);
            s.ts += 160;
        }
    }
    // One key press as RFC 4733 events: three updates and three ends, one timestamp.
    void key(const UdpPeer& from, uint8_t code, uint32_t ssrc, uint8_t type = 101) {
        auto& s = streams_[ssrc];
        for (int i = 0; i < 6; ++i)
            from.send(rtpPacket(type, s.seq++, s.ts,
                                std::string{char(code), char(i >= 3 ? 0x8A : 0x0A), 0, char(160)},
                                i == 0, ssrc),
                      lineMedia);
        s.ts += 1600;
    }

    // The sequence number and timestamp that audio() gives the next packet of this SSRC.
    std::pair<uint16_t, uint32_t> next(uint32_t ssrc) {
        const StreamState& s = streams_[ssrc];
        return {s.seq, s.ts};
    }

    uint16_t lineMedia = 0;  // the line's RTP port, from the SDP of its latest 200

  private:
    struct StreamState {
        uint16_t seq = 1000;
        uint32_t ts = 8000;
    };

    std::string request(const std::string& method, const std::string& branch,
                        const std::string& body, int cseq = -1,
                        const std::string& contentType = "application/sdp") const {
        return method + " sip:kestrin@127.0.0.1:" + std::to_string(linePort_) +
               " SIP/2.0\r\nVia: SIP/2.0/UDP " + sentBy_ + ";branch=" + branch +
               (rport_ ? ";rport" : "") +
               "\r\nMax-Forwards: 70\r\nFrom: \"Scripted Caller\" <sip:" + user_ +
               "@127.0.0.1>;tag=sc1\r\nTo: " +
               (toTag_.empty() ? "<sip:kestrin@127.0.0.1>" : toTag_) + "\r\nCall-ID: " + callId_ +
               "\r\nCSeq: " + std::to_string(cseq < 0 ? cseq_ : cseq) + " " + method +
               "\r\nContact: <sip:" + user_ + "@" + sentBy_ + ">\r\n" +
               (method == "INVITE" && toTag_.empty() ? inviteHeaders : "") +
               (body.empty() ? "" : "Content-Type: " + contentType + "\r\n") +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    void send(const std::string& text) const { sip.send(text, linePort_); }

    uint16_t linePort_;
    std::string user_;
    Offer offer_;
    std::string sentBy_;
    bool rport_ = false;
    std::string callId_;
    std::string toTag_;
    int cseq_ = 1;
    int inviteCseq_ = 1;
    int branches_ = 0;
    std::vector<SipMessage> requests_;
    std::map<uint32_t, StreamState> streams_;
};

}  // namespace kestrin::siptest
