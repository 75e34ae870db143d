// A call whose media is SRTP (SDES, AES_CM_128_HMAC_SHA1_80) against a scripted caller on
// loopback: which offers a line takes under each srtp mode, the keys of the answer, and that
// what the line records is the caller's audio and nothing that fails the check. The caller's
// side of SRTP is libre's own, not the line's code. Real time on loopback: the caller talks for
// three seconds.
#include <gtest/gtest.h>

#include <regex>

#include "ScriptedCaller.h"
#include "support/LogCapture.h"
#include "support/RtpKit.h"
#include "support/SipTestKit.h"

extern "C" {
#include <re.h>
}

namespace kestrin::siptest {
namespace {

using platform::telephony::sip::LineConfig;
using platform::telephony::sip::SrtpMode;

// The caller's key (the bytes 100 to 129) and one nobody offered (200 to 229).
constexpr const char* kCallerKey = "ZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXp7fH1+f4CB";
// The re-INVITE test also uses this one, as the key the caller changes to.
constexpr const char* kStrangerKey = "yMnKy8zNzs/Q0dLT1NXW19jZ2tvc3d7f4OHi4+Tl";
constexpr uint32_t kCaller = 0x1111;
// kVoice and kOther are u-law bytes that decode to different samples, so a recording shows which
// packets reached it.
constexpr uint8_t kVoice = 0x21;
constexpr uint8_t kOther = 0x26;
// Counted in packets of 20 ms: 150 of them make the three seconds.
constexpr int kTalk = 150;

// Gives the attribute without its leading a=, for example "crypto:4 AES_CM_128_HMAC_SHA1_80
// inline:" followed by the 40 base64 characters of the key.
std::string cryptoLine(int tag, const char* key, const char* suite = "AES_CM_128_HMAC_SHA1_80") {
    return "crypto:" + std::to_string(tag) + " " + suite + " inline:" + key;
}

// One direction of SRTP, keyed from base64.
class Srtp {
  public:
    // The text must decode to exactly 30 bytes, 16 of master key and 14 of salt. Anything else
    // leaves srtp_ null, and the constructor does not report it: ask keyed().
    explicit Srtp(const std::string& base64) {
        uint8_t key[30];
        // Goes in as the room in `key` and comes back as the number of bytes decoded, which is why
        // it is compared again below.
        size_t n = sizeof key;
        if (base64_decode(base64.data(), base64.size(), key, &n) == 0 && n == sizeof key)
            srtp_alloc(&srtp_, SRTP_AES_CM_128_HMAC_SHA1_80, key, n, 0);
        mb_ = mbuf_alloc(2048);
    }
    // mem_deref accepts null, so an object that never got its key is destroyed the same way.
    ~Srtp() {
        mem_deref(srtp_);
        mem_deref(mb_);
    }
    // A copy would release the same two libre objects a second time.
    Srtp(const Srtp&) = delete;
    Srtp& operator=(const Srtp&) = delete;

    bool keyed() const { return srtp_; }
    // A failure gives an empty string here, where unprotect() gives nullopt.
    std::string protect(const std::string& rtp) { return run(rtp, true).value_or(""); }
    // Fails when the authentication tag does not match and also when the packet was already seen,
    // so a received packet can be passed in only once.
    std::optional<std::string> unprotect(const std::string& srtp) { return run(srtp, false); }

  private:
    // Transforms the whole packet in place in mb_, so each call overwrites the one before.
    // Encrypting appends a 10-byte tag and decrypting removes it: 12 + 160 bytes are 182 under
    // SRTP and 172 again afterwards.
    std::optional<std::string> run(const std::string& in, bool encrypt) {
        mbuf_rewind(mb_);
        mbuf_write_mem(mb_, reinterpret_cast<const uint8_t*>(in.data()), in.size());
        // Writing left the position behind the last byte, and libre works from the position on: it
        // has to point at the RTP header.
        mb_->pos = 0;
        if ((encrypt ? srtp_encrypt(srtp_, mb_) : srtp_decrypt(srtp_, mb_)) != 0)
            return std::nullopt;
        // The tag has changed the length, so it is read from mb_->end and not from `in`.
        return std::string(reinterpret_cast<const char*>(mb_->buf), mb_->end);
    }
    struct srtp* srtp_ = nullptr;
    struct mbuf* mb_ = nullptr;
};

class SrtpCall : public ::testing::Test {
  protected:
    static LineConfig config(SrtpMode mode) {
        LineConfig c;
        c.ringIntervalMs = 300;
        c.srtp = mode;
        return c;
    }
    // Offers two a=crypto lines with the same key, the first under a suite the line does not take.
    // The line has to pass over tag 3 and answer with tag 4, so simply using the first line would
    // show.
    static Offer srtpOffer(uint16_t port, const char* profile = "RTP/SAVP") {
        Offer o;
        o.port = port;
        o.profile = profile;
        o.attributes = {cryptoLine(3, kCallerKey, "AES_CM_128_HMAC_SHA1_32"),
                        cryptoLine(4, kCallerKey)};
        return o;
    }
};

// Off ignores keys in a plain offer and refuses RTP/SAVP; Offer uses a key where there is one and
// still takes plain calls; Require refuses whatever has no usable key. A row with status 488 must
// also set `warning`, because the check builds its text from it.
TEST_F(SrtpCall, EachModeTakesTheOffersItShouldAndAnswersWithItsOwnKey) {
    struct Case {
        const char* what;
        SrtpMode mode;
        const char* profile;
        bool crypto;  // the offer carries a usable a=crypto (and one the line cannot use first)
        int status;   // the final answer: 200 answered, 488 refused
        bool srtp;    // the answer is SRTP
        const char* warning = nullptr;  // what a refusal's Warning says
    } cases[] = {
        {"off, plain", SrtpMode::Off, "RTP/AVP", false, 200, false},
        {"off, keys in a plain offer", SrtpMode::Off, "RTP/AVP", true, 200, false},
        {"off, SAVP", SrtpMode::Off, "RTP/SAVP", true, 488, false,
         "this line takes no encrypted audio (RTP/SAVP)"},
        {"offer, plain", SrtpMode::Offer, "RTP/AVP", false, 200, false},
        {"offer, keys in a plain offer", SrtpMode::Offer, "RTP/AVP", true, 200, true},
        {"offer, SAVP", SrtpMode::Offer, "RTP/SAVP", true, 200, true},
        {"offer, SAVP without a usable key", SrtpMode::Offer, "RTP/SAVP", false, 488, false,
         "SRTP with AES_CM_128_HMAC_SHA1_80 (a=crypto) is needed"},
        {"require, plain", SrtpMode::Require, "RTP/AVP", false, 488, false,
         "SRTP with AES_CM_128_HMAC_SHA1_80 (a=crypto) is needed"},
        {"require, keys in a plain offer", SrtpMode::Require, "RTP/AVP", true, 200, true},
        {"require, SAVP", SrtpMode::Require, "RTP/SAVP", true, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineUnderTest line(config(c.mode));
        ScriptedCaller caller(line.port);
        Offer& offer = caller.initialOffer();
        offer.profile = c.profile;
        // An RTP/SAVP offer "without a usable key" still carries a crypto line, but only one of
        // the suite the line cannot use. A plain offer without crypto carries none.
        if (c.crypto)
            offer.attributes = srtpOffer(0).attributes;
        else if (std::string(c.profile) == "RTP/SAVP")
            offer.attributes = {cryptoLine(1, kCallerKey, "AES_CM_128_HMAC_SHA1_32")};
        auto first = caller.ring();
        ASSERT_TRUE(first);
        // The refusal comes in place of the 180, before the phone rings, so there is no call to
        // answer or to end.
        if (c.status == 488) {
            EXPECT_EQ(first->status, 488) << first->raw;
            EXPECT_NE(first->raw.find(std::string("Warning: 305 kestrin \"") + c.warning + "\""),
                      std::string::npos)
                << first->raw;
            continue;
        }
        ASSERT_EQ(first->status, 180) << first->raw;
        ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
        auto call = line.events.lastCall();
        call->Answer();
        auto ok = caller.answered();
        ASSERT_TRUE(ok);
        std::smatch key;
        // The line end directly after the 40 characters means that the answer adds no lifetime or
        // other parameter to its key.
        const bool keyed = std::regex_search(
            ok->body, key,
            std::regex("a=crypto:([0-9]+) AES_CM_128_HMAC_SHA1_80 inline:([A-Za-z0-9+/]{40})\r\n"));
        EXPECT_EQ(keyed, c.srtp) << ok->body;
        // The answer keeps the profile of the offer: keys in an RTP/AVP offer give SRTP that is
        // still called RTP/AVP.
        EXPECT_NE(ok->body.find(std::string("m=audio ") + std::to_string(caller.lineMedia) + " " +
                                c.profile),
                  std::string::npos)
            << ok->body;
        if (keyed) {
            EXPECT_EQ(key[1], "4");  // the tag of the offer's line it took
            // Each side names the key it sends with, so the line must not hand the caller's key
            // back.
            EXPECT_NE(key[2], kCallerKey);
        }
        caller.bye();
    }
}

// The INVITE has no description, so the line makes the offer in its 200 OK and the caller's answer
// travels in the ACK. Without a key in that answer, Require ends the call and Offer goes on in the
// clear.
TEST_F(SrtpCall, AnInviteWithoutAnOfferGetsTheLinesAndTheAnswerInTheAckDecides) {
    struct Case {
        const char* what;
        SrtpMode mode;
        const char* ourProfile;  // what the line's offer asks for
        const char* answerProfile;
        bool keyed;  // the answer carries a key under the offer's tag
        bool srtp;   // the media is SRTP; else clear, unless refused
        bool ended;  // the line ends the call
    } cases[] = {
        {"require, keyed", SrtpMode::Require, "RTP/SAVP", "RTP/SAVP", true, true, false},
        {"require, no key", SrtpMode::Require, "RTP/SAVP", "RTP/SAVP", false, false, true},
        {"offer, keyed", SrtpMode::Offer, "RTP/AVP", "RTP/AVP", true, true, false},
        {"offer, no key", SrtpMode::Offer, "RTP/AVP", "RTP/AVP", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineUnderTest line(config(c.mode));
        ScriptedCaller caller(line.port);
        caller.lateOffer = true;
        Offer answer;
        answer.port = caller.media.port();
        answer.profile = c.answerProfile;
        // The tag has to be the one of the line's own offer, which the pattern below expects to be
        // 1.
        if (c.keyed) answer.attributes = {cryptoLine(1, kCallerKey)};
        caller.ackAnswer = answer.text();
        auto ringing = caller.ring();
        ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
        ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
        auto call = line.events.lastCall();
        call->Answer();
        auto ok = caller.answered();
        ASSERT_TRUE(ok);
        std::smatch found;
        // [^]* also runs across line ends, which a dot would not, so the crypto line may stand
        // anywhere after the m= line.
        ASSERT_TRUE(std::regex_search(
            ok->body, found,
            std::regex(std::string("m=audio [0-9]+ ") + c.ourProfile +
                       "[^]*a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:([A-Za-z0-9+/]{40})")))
            << ok->body;
        Srtp fromLine(found[1]);
        auto packet = caller.media.receive(1000ms);
        // A whole second without a packet comes first, then the BYE: no audio may leave before the
        // line hangs up.
        if (c.ended) {
            EXPECT_FALSE(packet) << "media of a call the line refused";
            EXPECT_TRUE(caller.waitRequest(2000ms)) << "no BYE";
            continue;
        }
        ASSERT_TRUE(packet) << "no media";
        if (c.srtp) {
            auto plain = fromLine.unprotect(*packet);
            ASSERT_TRUE(plain);
            EXPECT_EQ(plain->size(), 12u + 160);
        } else {
            EXPECT_EQ(packet->size(), 12u + 160);
            // The length alone says the packet is clear, 172 bytes and not 182; failing the check
            // under the offered key confirms it.
            EXPECT_FALSE(fromLine.unprotect(*packet));
        }
        caller.bye();
    }
}

TEST_F(SrtpCall, TheRecordingIsTheCallersAudioAndWhatFailsTheCheckIsDroppedAndCounted) {
    test::LogCapture log;
    LineUnderTest line(config(SrtpMode::Require));
    ScriptedCaller caller(line.port);
    caller.initialOffer() = srtpOffer(caller.media.port());
    auto ringing = caller.ring();
    ASSERT_TRUE(ringing && ringing->status == 180) << (ringing ? ringing->raw : "no answer");
    ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
    auto call = line.events.lastCall();
    call->Answer();
    auto ok = caller.answered();
    ASSERT_TRUE(ok);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(ok->body, found, std::regex("inline:([A-Za-z0-9+/]{40})")));
    Srtp fromLine(found[1]);
    Srtp toLine(kCallerKey);
    Srtp stranger(kStrangerKey);
    // Checked before any packet is sent, so that a key that did not decode is not mistaken for the
    // line refusing something.
    ASSERT_TRUE(fromLine.keyed() && toLine.keyed() && stranger.keyed());

    auto message = std::make_shared<CollectingSink>();
    std::unique_ptr<platform::sound::Stream> recording;
    for (auto& d : line.sound.inputs())
        if (d->info().name == "WaveIn 0") recording = d->start(message);
    ASSERT_TRUE(recording);

    // Beside the caller's packets: one of the caller's own again, one under a key nobody
    // offered, one in the clear and one cut short, each as the caller's next packet.
    uint16_t seq = 1000;
    uint32_t ts = 8000;
    int refused = 0, lineSent = 0, linePlain = 0;
    std::string earlier;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kTalk; ++i) {
        // The deadline advances by a fixed 20 ms, so time spent in the loop does not add up over
        // the 150 packets.
        std::this_thread::sleep_until(next += 20ms);
        const std::string voice =
            toLine.protect(rtpPacket(0, seq, ts, std::string(160, char(kVoice)), false, kCaller));
        caller.media.send(voice, caller.lineMedia);
        if (i == 10) earlier = voice;
        // Takes the sequence number and timestamp of the caller's next genuine packet. If the line
        // let it in, it would stand in that packet's place and kOther would be heard in the
        // recording.
        const std::string other =
            rtpPacket(0, seq + 1, ts + 160, std::string(160, char(kOther)), false, kCaller);
        // The first 21 rounds are left alone, which also gives `earlier` its value. From i = 21 to
        // 149, four rounds in five send one bad packet: 129 rounds less the 26 where i % 5 is 4
        // make 103 refused.
        switch (i > 20 ? i % 5 : -1) {
            case 0:
                // This one holds kVoice, so the recording cannot give it away; only the count in
                // the log shows that it was dropped.
                caller.media.send(earlier, caller.lineMedia), ++refused;
                break;
            case 1:
                caller.media.send(stranger.protect(other), caller.lineMedia), ++refused;
                break;
            case 2:
                caller.media.send(other, caller.lineMedia), ++refused;
                break;
            case 3:
                // Eleven bytes are one short of an RTP header, and this too has to be counted
                // among the drops.
                caller.media.send(other.substr(0, 11), caller.lineMedia), ++refused;
                break;
            default:
                break;
        }
        ++seq, ts += 160;
        // Takes what has arrived without waiting, so the caller's 20 ms rhythm is kept.
        while (auto p = caller.media.receive(0ms)) {
            ++lineSent;
            auto plain = fromLine.unprotect(*p);
            if (plain && plain->size() == 12 + 160) ++linePlain;
        }
    }
    // The jitter buffer holds the last few packets: wait until they are recorded.
    const size_t until = message->samples().size() + 8 * 160;
    // Gives up after 3 s and lets the checks below decide, so a recording that stalls fails
    // instead of hanging.
    for (auto end = std::chrono::steady_clock::now() + 3s;
         message->samples().size() < until && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    // Counts the blocks of 160 samples in which more than half have the value. Packets need not
    // line up with the blocks: in an unbroken run a shifted block is still filled by its
    // neighbours.
    auto windows = [&](uint8_t value) {
        const int16_t v = ulawDecode(value);
        const auto s = message->samples();
        int n = 0;
        for (size_t w = 0; w + 160 <= s.size(); w += 160)
            n += std::count(s.begin() + w, s.begin() + w + 160, v) > 80;
        return n;
    };
    EXPECT_EQ(windows(kOther), 0);
    // 120 of the 150 packets are enough, which leaves room for the start of the call and for
    // uneven timing.
    EXPECT_GE(windows(kVoice), kTalk * 8 / 10);
    // What the line sends is SRTP under the key of its answer, every packet of it.
    EXPECT_GE(lineSent, kTalk / 2);
    EXPECT_EQ(linePlain, lineSent);

    caller.bye();
    // The number must be exact, so a genuine packet that was dropped would fail here just as a bad
    // one let through.
    const std::string expected =
        "dropped " + std::to_string(refused) + " media packets that failed the SRTP check";
    EXPECT_TRUE(log.waitFor(expected, 3s)) << log.lines();
    EXPECT_FALSE(log.contains(kCallerKey));
}

// A re-INVITE may bring a new key of the caller's: from then on only it is taken, and the
// line's own stream goes on under the key it gave at first.
TEST_F(SrtpCall, AReInviteWithANewKeyOfTheCallersIsTakenAndOursStays) {
    LineUnderTest line(config(SrtpMode::Require));
    ScriptedCaller caller(line.port);
    caller.initialOffer() = srtpOffer(caller.media.port());
    auto ringing = caller.ring();
    ASSERT_TRUE(ringing && ringing->status == 180);
    ASSERT_GE(line.events.waitKind(tel::TE_CALLNOTIFICATION), 0);
    line.events.lastCall()->Answer();
    auto ok = caller.answered();
    ASSERT_TRUE(ok);
    const std::regex ours("inline:([A-Za-z0-9+/]{40})");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(ok->body, first, ours));
    const std::string ourKey = first[1];
    Srtp fromLine(ourKey);

    auto said = std::make_shared<CollectingSink>();
    std::unique_ptr<platform::sound::Stream> capturing;
    for (auto& d : line.sound.inputs())
        if (d->info().name == "WaveIn 0") capturing = d->start(said);
    ASSERT_TRUE(capturing);
    // Looks through everything recorded so far for 160 samples of the value, one packet's worth,
    // for up to a second. Earlier audio stays in the count, so each stretch of talk needs a value
    // of its own.
    auto heard = [&](uint8_t value) {
        const int16_t v = ulawDecode(value);
        for (auto end = std::chrono::steady_clock::now() + 1s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
            const auto s = said->samples();
            if (std::count(s.begin(), s.end(), v) >= 160) return true;
        }
        return false;
    };
    uint16_t seq = 2000;
    uint32_t ts = 0;
    // Sends ten packets without pausing. The sequence number and timestamp run on from call to
    // call, 2000 to 2009, then 2010 to 2019, so the change of key falls within one continuous
    // stream.
    auto talk = [&](Srtp& key, uint8_t value) {
        for (int i = 0; i < 10; ++i, ++seq, ts += 160)
            caller.media.send(
                key.protect(rtpPacket(0, seq, ts, std::string(160, char(value)), false, kCaller)),
                caller.lineMedia);
    };
    Srtp oldKey(kCallerKey), newKey(kStrangerKey);
    talk(oldKey, kVoice);
    EXPECT_TRUE(heard(kVoice));

    Offer again = caller.offer(caller.media.port());
    again.profile = "RTP/SAVP";
    // The tag stays 4 and only the key is different, so the line has to compare the key itself to
    // notice the change.
    again.attributes = {cryptoLine(4, kStrangerKey)};
    auto reok = caller.reinvite(again);
    ASSERT_TRUE(reok);
    std::smatch second;
    ASSERT_TRUE(std::regex_search(reok->body, second, ours));
    EXPECT_EQ(second[1], ourKey);
    talk(oldKey, kOther);
    EXPECT_FALSE(heard(kOther)) << "audio under the key the caller gave up";
    talk(newKey, 0x30);
    EXPECT_TRUE(heard(0x30));
    // Empties the queue first, so that the packet checked next is one that arrived after the new
    // key was in use.
    while (caller.media.receive(0ms)) {
    }
    auto packet = caller.media.receive(1000ms);
    ASSERT_TRUE(packet);
    EXPECT_TRUE(fromLine.unprotect(*packet)) << "the line's stream changed its key";
    caller.bye();
}

}  // namespace
}  // namespace kestrin::siptest
