#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/telephony/sip/SdesCrypto.h"

namespace platform::sound {
class LineChannel;
}

namespace platform::telephony::sip {

// G.711 payload types, as the line offers them.
constexpr uint8_t kPcmu = 0;
constexpr uint8_t kPcma = 8;

// Where the caller's media is and what it takes, as its latest SDP says.
struct RtpPeer {
    sockaddr_storage remote{};  // where the caller's SDP says its RTP comes from and goes to
    socklen_t remoteLength = 0;
    uint8_t sendPayloadType = kPcmu;
    int telephoneEventType = -1;  // the payload type of the caller's RFC 4733 events; -1: none
    bool send = true;             // false while the caller holds the call or takes no audio
    bool expectAudio = true;      // the caller sends audio: only then can it fall silent
    // SDES-SRTP (AES_CM_128_HMAC_SHA1_80) both ways, when the descriptions agreed on it.
    struct Keys {
        SrtpKey send{};     // ours
        SrtpKey receive{};  // the caller's
        bool operator==(const Keys&) const = default;
    };
    std::optional<Keys> srtp;
};

struct RtpConfig {
    int fd = -1;  // a bound UDP socket; the stream owns it from now on
    RtpPeer peer;
    std::shared_ptr<sound::LineChannel> channel;
    // Called on the media thread.
    std::function<void(char)> onDigit;
    std::function<void()> onSilence;  // once, when the caller sent nothing for `silenceLimit`
    std::chrono::milliseconds silenceLimit{60000};
};

// The audio of one connected call, on its own thread, the line's 20 ms media clock: every
// 20 ms (absolute deadlines on the monotonic clock, so frames do not drift; after a stall of
// more than a few frames the clock starts afresh instead of sending a burst) it sends one
// G.711 frame of what the line's WaveOut device plays, or silence, with any DTMF tone asked
// for mixed in, and hands one frame of the caller's audio from the jitter buffer to the
// WaveIn device. Between ticks it waits for the caller's packets, taking RTP only from the
// caller's endpoint and stream (SourceLatch: the SDP's endpoint, or the one the caller's RTP
// really comes from; one SSRC at a time) and audio only in the stream's own packet length
// (Packetisation), and sends its own there. While the caller holds the call nothing is sent and the
// caller's silence does not end the call. With SRTP, every packet is encrypted as it is sent,
// and each one that comes is checked before anything else looks at it: a packet that fails the
// check (a wrong tag, a replay, one too short to carry a tag) is counted and dropped.
class RtpStream {
  public:
    explicit RtpStream(RtpConfig config);
    ~RtpStream();  // stops the thread and closes the socket
    RtpStream(const RtpStream&) = delete;
    RtpStream& operator=(const RtpStream&) = delete;

    // Any thread. Queues the in-band tones of these keys, about 200 ms each, 50 ms apart.
    void generateDigits(const std::string& digits);

    // Any thread. The caller's new SDP (a re-INVITE): applied from the next frame on.
    void update(const RtpPeer& peer);

    uint64_t framesSent() const { return framesSent_.load(); }
    // Packets dropped because they failed the SRTP check.
    uint64_t srtpRejected() const { return srtpRejected_.load(); }

  private:
    class Media;
    std::unique_ptr<Media> media_;
    std::atomic<uint64_t> framesSent_{0};
    std::atomic<uint64_t> srtpRejected_{0};
    std::atomic<bool> stop_{false};
    int wakeFd_ = -1;
    std::mutex peerMutex_;
    std::optional<RtpPeer> newPeer_;
    std::atomic<bool> peerChanged_{false};
    std::mutex toneMutex_;
    std::vector<int16_t> tone_;
    std::thread thread_;
    friend class Media;
};

}  // namespace platform::telephony::sip
