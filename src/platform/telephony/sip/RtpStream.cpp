#include "platform/telephony/sip/RtpStream.h"

#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "platform/sound/line/JitterBuffer.h"
#include "platform/sound/line/LineChannel.h"
#include "platform/telephony/sip/DigitDetector.h"
#include "platform/telephony/sip/DtmfTone.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/Packetisation.h"
#include "platform/telephony/sip/RtpPacket.h"
#include "platform/telephony/sip/SourceLatch.h"

namespace platform::telephony::sip {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFrame = sound::LineChannel::kFrame;
constexpr auto kPtime = std::chrono::milliseconds(20);
constexpr auto kResync = std::chrono::milliseconds(100);
constexpr size_t kHeader = 12;

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v >> 16));
    put16(p + 2, static_cast<uint16_t>(v));
}

}  // namespace

// Everything the media thread touches, and nothing else does.
class RtpStream::Media {
  public:
    Media(RtpStream& owner, RtpConfig config)
        : owner_(owner),
          config_(std::move(config)),
          latch_(config_.peer.remote),
          digits_([this](char d) {
              if (config_.onDigit) config_.onDigit(d);
          }) {
        std::random_device rd;
        ssrc_ = rd();
        seq_ = static_cast<uint16_t>(rd());
        timestamp_ = rd();
        buffer_ = mbuf_alloc(2048);
        keySrtp(std::nullopt);
    }
    ~Media() {
        mem_deref(sendSrtp_);
        mem_deref(receiveSrtp_);
        mem_deref(buffer_);
        ::close(config_.fd);
    }

    void run();

  private:
    void tick();
    void receive(Clock::time_point now);
    void packet(const uint8_t* p, size_t n, const sockaddr_storage& from, Clock::time_point now);
    void takeNewPeer();
    // The SRTP contexts of the peer's keys (none in the clear), the keys before being `before`.
    void keySrtp(const std::optional<RtpPeer::Keys>& before);
    void send(const uint8_t* p, size_t n);

    RtpStream& owner_;
    RtpConfig config_;
    SourceLatch latch_;
    Packetisation packetisation_;
    DigitDetector digits_;
    sound::JitterBuffer jitter_;
    uint32_t ssrc_ = 0;
    uint16_t seq_ = 0;
    uint32_t timestamp_ = 0;
    bool first_ = true;
    Clock::time_point lastHeard_ = Clock::now();
    bool silenceReported_ = false;
    struct mbuf* buffer_ = nullptr;  // a packet on its way through SRTP
    struct srtp* sendSrtp_ = nullptr;
    struct srtp* receiveSrtp_ = nullptr;
};

namespace {
// A context for `key`, in place of `context` (freed); none when it cannot be made, which leaves
// its direction without one: nothing is sent in the clear in its place, and nothing that comes
// is taken.
struct srtp* srtpFor(struct srtp* context, const SrtpKey* key) {
    mem_deref(context);
    struct srtp* made = nullptr;
    if (key && srtp_alloc(&made, SRTP_AES_CM_128_HMAC_SHA1_80, key->data(), key->size(), 0) != 0)
        made = nullptr;
    return made;
}
}  // namespace

void RtpStream::Media::keySrtp(const std::optional<RtpPeer::Keys>& before) {
    const auto& now = config_.peer.srtp;
    // Only a direction whose key changed starts afresh: the other keeps its rollover count.
    if (!before || !now || before->send != now->send)
        sendSrtp_ = srtpFor(sendSrtp_, now ? &now->send : nullptr);
    if (!before || !now || before->receive != now->receive)
        receiveSrtp_ = srtpFor(receiveSrtp_, now ? &now->receive : nullptr);
}

void RtpStream::Media::send(const uint8_t* p, size_t n) {
    const sockaddr_storage& to = latch_.target();
    const socklen_t length = to.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (config_.peer.srtp) {
        if (!sendSrtp_ || !buffer_) return;
        mbuf_rewind(buffer_);
        if (mbuf_write_mem(buffer_, p, n) != 0) return;
        buffer_->pos = 0;
        if (srtp_encrypt(sendSrtp_, buffer_) != 0) return;
        p = buffer_->buf;
        n = buffer_->end;
    }
    ::sendto(config_.fd, p, n, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), length);
}

void RtpStream::Media::run() {
    auto deadline = Clock::now();
    std::array<pollfd, 2> fds{{{config_.fd, POLLIN, 0}, {owner_.wakeFd_, POLLIN, 0}}};
    while (!owner_.stop_.load()) {
        if (owner_.peerChanged_.load()) takeNewPeer();
        auto now = Clock::now();
        if (now >= deadline) {
            if (now - deadline > kResync) deadline = now;  // a stall: start afresh, no burst
            tick();
            deadline += kPtime;
            now = Clock::now();
        }
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now);
        timespec ts{0, 0};
        if (wait.count() > 0)
            ts = {static_cast<time_t>(wait.count() / 1000000000),
                  static_cast<long>(wait.count() % 1000000000)};
        if (::ppoll(fds.data(), fds.size(), &ts, nullptr) > 0 && (fds[0].revents & POLLIN)) {
            // A new description is in force before our answer to it leaves, so a packet the
            // caller sent after that answer (under a new key, say) meets it.
            if (owner_.peerChanged_.load()) takeNewPeer();
            receive(Clock::now());
        }
        // A caller who holds the call, or says it sends nothing, cannot fall silent.
        if (!config_.peer.expectAudio) lastHeard_ = Clock::now();
        if (!silenceReported_ && Clock::now() - lastHeard_ > config_.silenceLimit) {
            silenceReported_ = true;
            if (config_.onSilence) config_.onSilence();
        }
    }
}

void RtpStream::Media::tick() {
    std::array<int16_t, kFrame> frame;
    config_.channel->pullFrame(frame.data());
    {
        std::lock_guard lock(owner_.toneMutex_);
        auto& tone = owner_.tone_;
        const size_t n = std::min(kFrame, tone.size());
        for (size_t i = 0; i < n; ++i)
            frame[i] = static_cast<int16_t>(std::clamp(frame[i] + tone[i], -32768, 32767));
        tone.erase(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(n));
    }

    std::array<uint8_t, kHeader + kFrame> pkt;
    pkt[0] = 0x80;
    pkt[1] = static_cast<uint8_t>((first_ ? 0x80 : 0) | config_.peer.sendPayloadType);
    put16(&pkt[2], seq_++);
    put32(&pkt[4], timestamp_);
    put32(&pkt[8], ssrc_);
    timestamp_ += kFrame;
    first_ = false;
    const bool alaw = config_.peer.sendPayloadType == kPcma;
    for (size_t i = 0; i < kFrame; ++i)
        pkt[kHeader + i] = alaw ? g711_pcm2alaw(frame[i]) : g711_pcm2ulaw(frame[i]);
    // Held: the frame is gone all the same, so that the timeline goes on at resume.
    if (config_.peer.send) {
        send(pkt.data(), pkt.size());
        owner_.framesSent_.fetch_add(1);
    }

    std::array<int16_t, kFrame> heard;
    jitter_.get(heard.data());
    digits_.audio(heard.data(), heard.size(), Clock::now());
    config_.channel->pushCaptured(heard.data(), heard.size());
}

void RtpStream::Media::receive(Clock::time_point now) {
    std::array<uint8_t, 2048> buf;
    for (;;) {
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(config_.fd, buf.data(), buf.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return;
        packet(buf.data(), static_cast<size_t>(n), from, now);
    }
}

void RtpStream::Media::takeNewPeer() {
    std::optional<RtpPeer> peer;
    {
        std::lock_guard lock(owner_.peerMutex_);
        peer = std::exchange(owner_.newPeer_, std::nullopt);
        owner_.peerChanged_ = false;
    }
    if (!peer) return;
    if (!config_.peer.expectAudio && peer->expectAudio) lastHeard_ = Clock::now();
    if (peer->remoteLength) latch_.moveTo(peer->remote);
    packetisation_.relearn();  // the new SDP may ask for another ptime
    // The first packet of a new payload type carries the marker bit.
    if (peer->sendPayloadType != config_.peer.sendPayloadType) first_ = true;
    const auto keysBefore = config_.peer.srtp;
    config_.peer = *peer;
    if (keysBefore != config_.peer.srtp) keySrtp(keysBefore);
}

void RtpStream::Media::packet(const uint8_t* p, size_t n, const sockaddr_storage& from,
                              Clock::time_point now) {
    if (config_.peer.srtp) {
        // Before the source, the sequence or the payload is looked at: what fails here came
        // from no one who holds the caller's key, or came before.
        if (!buffer_ || !receiveSrtp_) return;
        mbuf_rewind(buffer_);
        if (mbuf_write_mem(buffer_, p, n) != 0) return;
        buffer_->pos = 0;
        if (srtp_decrypt(receiveSrtp_, buffer_) != 0) {
            owner_.srtpRejected_.fetch_add(1);
            return;
        }
        p = buffer_->buf;
        n = buffer_->end;
    }
    const auto rtp = parseRtp(p, n);
    if (!rtp) return;
    const bool event =
        config_.peer.telephoneEventType >= 0 && rtp->type == config_.peer.telephoneEventType;
    if (!event && rtp->type != kPcmu && rtp->type != kPcma) return;
    const auto verdict = latch_.offer(from, rtp->ssrc, rtp->seq, now);
    if (verdict == SourceLatch::Verdict::Drop) return;
    // A new source (the caller's phone restarted its stream) has a timeline of its own.
    if (verdict == SourceLatch::Verdict::Restart) {
        jitter_.reset();
        packetisation_.relearn();
    }
    lastHeard_ = now;
    config_.channel->callerHeard();

    if (event) {
        digits_.telephoneEvent(rtp->payload, rtp->size, rtp->timestamp, now);
        return;
    }
    // One byte a sample: the packet's length is its duration, whatever ptime was asked for,
    // and the same for every packet of the stream.
    if (!packetisation_.accept(rtp->seq, rtp->size, now)) return;
    std::array<int16_t, sound::JitterBuffer::kMaxPacket> samples;
    const size_t count = std::min(rtp->size, samples.size());
    const bool alaw = rtp->type == kPcma;
    for (size_t i = 0; i < count; ++i)
        samples[i] = alaw ? g711_alaw2pcm(rtp->payload[i]) : g711_ulaw2pcm(rtp->payload[i]);
    jitter_.put(rtp->seq, rtp->timestamp, samples.data(), count);
}

RtpStream::RtpStream(RtpConfig config) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    media_ = std::make_unique<Media>(*this, std::move(config));
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "kestrin-rtp");
        media_->run();
    });
}

RtpStream::~RtpStream() {
    stop_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
    media_.reset();
    ::close(wakeFd_);
}

void RtpStream::update(const RtpPeer& peer) {
    {
        std::lock_guard lock(peerMutex_);
        newPeer_ = peer;
    }
    peerChanged_ = true;
}

void RtpStream::generateDigits(const std::string& digits) {
    std::vector<int16_t> samples;
    for (char d : digits) {
        auto tone = dtmfTone(d);
        if (tone.empty()) continue;
        if (!samples.empty()) samples.resize(samples.size() + 400);  // 50 ms apart
        samples.insert(samples.end(), tone.begin(), tone.end());
    }
    std::lock_guard lock(toneMutex_);
    if (!tone_.empty() && !samples.empty()) tone_.resize(tone_.size() + 400);
    tone_.insert(tone_.end(), samples.begin(), samples.end());
}

}  // namespace platform::telephony::sip
