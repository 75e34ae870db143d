#pragma once

// Helpers of the SIP provider's tests: a raw UDP SIP peer, a recorder of the provider's
// events, and a provider on a free loopback port.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound/SoundService.h"
#include "platform/telephony/Interfaces.h"
#include "platform/telephony/Provider.h"
#include "platform/telephony/sip/LinesConfig.h"
#include "platform/telephony/sip/SipProviderImpl.h"

namespace kestrin::siptest {

using namespace std::chrono_literals;
namespace tel = platform::telephony;

inline std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A parsed SIP message: enough of it to check answers.
struct SipMessage {
    int status = 0;  // 0 for a request
    std::string method;
    std::map<std::string, std::vector<std::string>> headers;  // lower-case names
    std::string body;
    std::string raw;

    std::string header(const std::string& name) const {
        auto it = headers.find(lower(name));
        return it == headers.end() || it->second.empty() ? std::string() : it->second.front();
    }

    static SipMessage parse(const std::string& text) {
        SipMessage m;
        m.raw = text;
        const size_t end = text.find("\r\n\r\n");
        std::istringstream in(text.substr(0, end));
        std::string line;
        std::getline(in, line);
        if (line.rfind("SIP/2.0 ", 0) == 0)
            m.status = std::stoi(line.substr(8, 3));
        else
            m.method = line.substr(0, line.find(' '));
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            m.headers[lower(line.substr(0, colon))].push_back(value);
        }
        if (end != std::string::npos) m.body = text.substr(end + 4);
        return m;
    }
};

// A UDP socket on 127.0.0.1 (or another loopback address) that plays a SIP peer or an RTP
// endpoint by hand.
class UdpPeer {
  public:
    explicit UdpPeer(const char* address = "127.0.0.1") {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &a.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~UdpPeer() { ::close(fd_); }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    uint16_t port() const { return port_; }

    void send(const std::string& bytes, uint16_t to) const { send(bytes.data(), bytes.size(), to); }
    void send(const void* data, size_t size, uint16_t to) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        ::sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }

    // The next datagram, or none within `timeout`. A timeout of zero or less (what is left of a
    // deadline that passed while the thread waited for the CPU) looks without waiting: poll()
    // would take a negative one for "for ever".
    std::optional<std::string> receive(std::chrono::milliseconds timeout,
                                       uint16_t* fromPort = nullptr) const {
        pollfd p{fd_, POLLIN, 0};
        const auto ms = std::max<std::chrono::milliseconds::rep>(0, timeout.count());
        if (::poll(&p, 1, static_cast<int>(ms)) <= 0) return std::nullopt;
        std::string buf(65536, '\0');
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) return std::nullopt;
        if (fromPort) *fromPort = ntohs(from.sin_port);
        buf.resize(static_cast<size_t>(n));
        return buf;
    }

    // The next SIP message that is not a 100 Trying.
    std::optional<SipMessage> receiveSip(std::chrono::milliseconds timeout = 2000ms) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            auto d = receive(left);
            if (!d) return std::nullopt;
            auto m = SipMessage::parse(*d);
            if (m.status != 100) return m;
        }
    }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A free UDP port on loopback (bound and released at once; good enough within one test).
inline uint16_t freePort() {
    UdpPeer p;
    return p.port();
}

// A caller's INVITE over UDP from `peer`.
struct Invite {
    std::string callId = "call-1@127.0.0.1";
    std::string from = "\"Alice Example\" <sip:5551234@127.0.0.1>;tag=a1";
    std::string branch = "z9hG4bK-1";
    int cseq = 1;
    std::string extraHeaders;
    std::optional<uint16_t> rtpPort = uint16_t{40000};
    std::string codecs = "0 8 101";

    std::string sdp() const {
        if (!rtpPort) return {};
        return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio " +
               std::to_string(*rtpPort) + " RTP/AVP " + codecs +
               "\r\n"
               "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
               "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:20\r\n";
    }

    std::string text(uint16_t peerPort, uint16_t linePort) const {
        const std::string body = sdp();
        return "INVITE sip:kestrin@127.0.0.1:" + std::to_string(linePort) +
               " SIP/2.0\r\n"
               "Via: SIP/2.0/UDP 127.0.0.1:" +
               std::to_string(peerPort) + ";branch=" + branch +
               "\r\n"
               "Max-Forwards: 70\r\n"
               "From: " +
               from +
               "\r\n"
               "To: <sip:kestrin@127.0.0.1>\r\n"
               "Call-ID: " +
               callId +
               "\r\n"
               "CSeq: " +
               std::to_string(cseq) +
               " INVITE\r\n"
               "Contact: <sip:alice@127.0.0.1:" +
               std::to_string(peerPort) + ">\r\n" + extraHeaders +
               (body.empty() ? "" : "Content-Type: application/sdp\r\n") +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
};

// A request inside the dialog an answer created (ACK, BYE), from the caller.
inline std::string inDialog(const std::string& method, const Invite& inv, const SipMessage& answer,
                            uint16_t peerPort, uint16_t linePort, int cseq,
                            const std::string& branch) {
    return method + " sip:kestrin@127.0.0.1:" + std::to_string(linePort) +
           " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:" +
           std::to_string(peerPort) + ";branch=" + branch +
           "\r\n"
           "Max-Forwards: 70\r\n"
           "From: " +
           inv.from +
           "\r\n"
           "To: " +
           answer.header("To") +
           "\r\n"
           "Call-ID: " +
           inv.callId +
           "\r\n"
           "CSeq: " +
           std::to_string(cseq) + " " + method +
           "\r\n"
           "Content-Length: 0\r\n\r\n";
}

// Every event the provider raised, for waiting on from the test's thread.
class EventLog : public tel::EventSink {
  public:
    struct Entry {
        tel::TAPI_EVENT kind;
        std::shared_ptr<tel::ITTapiEventObject> event;
    };

    void raise(tel::TAPI_EVENT kind, std::shared_ptr<tel::ITTapiEventObject> event,
               std::shared_ptr<tel::ITAddress>) override {
        {
            std::lock_guard lock(mutex_);
            entries_.push_back({kind, std::move(event)});
        }
        changed_.notify_all();
    }

    // Waits for the first event (from `from` on) that `match` accepts; its index, or -1.
    int waitFor(const std::function<bool(const Entry&)>& match, size_t from = 0,
                std::chrono::milliseconds timeout = 2000ms) {
        std::unique_lock lock(mutex_);
        int found = -1;
        changed_.wait_for(lock, timeout, [&] {
            for (size_t i = from; i < entries_.size(); ++i)
                if (match(entries_[i])) return (found = static_cast<int>(i)) >= 0;
            return false;
        });
        return found;
    }
    int waitKind(tel::TAPI_EVENT kind, size_t from = 0, std::chrono::milliseconds t = 2000ms) {
        return waitFor([kind](const Entry& e) { return e.kind == kind; }, from, t);
    }
    int waitState(tel::CALL_STATE s, size_t from = 0, std::chrono::milliseconds t = 2000ms) {
        return waitFor(
            [s](const Entry& e) {
                auto* ev = dynamic_cast<tel::ITCallStateEvent*>(e.event.get());
                return e.kind == tel::TE_CALLSTATE && ev && ev->State() == s;
            },
            from, t);
    }
    std::vector<Entry> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    int count(tel::TAPI_EVENT kind) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto& e : entries_) n += e.kind == kind;
        return n;
    }
    // The call gate's part: which numbers are blocked (none unless set), and the calls the
    // line refused.
    void setBlocker(std::function<bool(const QString& number)> blocker) {
        std::lock_guard lock(mutex_);
        blocker_ = std::move(blocker);
    }
    bool blocks(const QString& number) override {
        std::lock_guard lock(mutex_);
        return blocker_ && blocker_(number);
    }
    void refused(const tel::RefusedCall& call) override {
        std::lock_guard lock(mutex_);
        refused_.push_back(call);
    }
    std::vector<tel::RefusedCall> refusedCalls() {
        std::lock_guard lock(mutex_);
        return refused_;
    }

    // The call of the latest call notification.
    std::shared_ptr<tel::Call> lastCall() {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (auto* n = dynamic_cast<tel::ITCallNotificationEvent*>(it->event.get()))
                return n->Call();
        return nullptr;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
    std::vector<tel::RefusedCall> refused_;
    std::function<bool(const QString& number)> blocker_;
};

// A SIP provider with one line on a free port of `host` (loopback unless said), initialised,
// registered for calls unless said.
struct LineUnderTest {
    explicit LineUnderTest(platform::telephony::sip::LineConfig config = {}, bool registered = true,
                           const char* host = "127.0.0.1") {
        config.listenHost = host;
        config.listenPort = freePort();
        port = config.listenPort;
        provider =
            std::make_unique<platform::telephony::sip::SipProvider>(sound, std::vector{config});
        provider->initialize(events);
        line = provider->addresses().front();
        if (registered) line->setNotificationsRegistered(true);
    }
    ~LineUnderTest() { provider->shutdown(); }

    platform::sound::SoundService sound;
    EventLog events;
    std::unique_ptr<platform::telephony::sip::SipProvider> provider;
    std::shared_ptr<tel::ITAddress> line;
    uint16_t port = 0;
};

}  // namespace kestrin::siptest
