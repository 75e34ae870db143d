#include "platform/telephony/modem/ModemWorker.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

#include "platform/Error.h"
#include "platform/sound/line/LineChannel.h"
#include "platform/telephony/modem/DeviceWatch.h"
#include "platform/telephony/modem/KeyTones.h"
#include "platform/telephony/modem/ModemCall.h"
#include "platform/telephony/modem/ModemLine.h"
#include "platform/telephony/modem/UucpLock.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemWorker)
};

thread_local ModemWorker* tCurrent = nullptr;

constexpr auto kFrameTime = std::chrono::milliseconds(20);
// How far ahead of the modem's playing the audio may be sent: enough to ride out a late turn of
// this thread, little enough that a hang-up stops the greeting at once.
constexpr auto kLead = std::chrono::milliseconds(60);
// How long after a device appears it is opened: udev gives it its group and its by-id link.
constexpr auto kSettle = std::chrono::milliseconds(500);

// The modem will never do what the line needs (no voice mode, a refused init command): trying
// again cannot help.
class Refused : public Error {
  public:
    using Error::Error;
};

// The modem did not answer a command in time.
class NoAnswer : public Error {
  public:
    using Error::Error;
};

bool isFinal(const QString& l) {
    static const QStringList finals{"OK",         "ERROR", "CONNECT",   "VCON",
                                    "NO CARRIER", "BUSY",  "NO ANSWER", "NO DIALTONE"};
    return finals.contains(l);
}

// AT+FCLASS=? lists the service classes, "(0,1,8)" or "0,1,1.0,8": 8 is voice.
bool listsVoice(const QStringList& info) {
    static const QRegularExpression separators(QStringLiteral("[^0-9.]+"));
    for (const QString& l : info)
        for (const QString& c : l.split(separators, Qt::SkipEmptyParts))
            if (c == QLatin1String("8") || c == QLatin1String("8.0")) return true;
    return false;
}

bool isKey(char c) {
    return (c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D');
}
}  // namespace

ModemWorker::ModemWorker(ModemLine& line) : line_(line) {
    tCurrent = this;
}

ModemWorker::~ModemWorker() {
    tCurrent = nullptr;
}

ModemWorker& ModemWorker::current() {
    return *tCurrent;
}

// --- talking to the modem -------------------------------------------------------------------

void ModemWorker::waitIo(Clock::time_point until) {
    struct pollfd p[2] = {{line_.wakeFd(), POLLIN, 0}, {port_->fd(), POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (::poll(p, 2, static_cast<int>(std::max<int64_t>(left, 0))) <= 0) return;
    if (p[0].revents) {
        uint64_t n;
        (void)!::read(line_.wakeFd(), &n, sizeof n);
    }
    if (p[1].revents && !port_->read(in_))
        throw Error(Text::tr("The modem at %1 went away (unplugged?).").arg(line_.config().device));
}

void ModemWorker::sleepUntilWoken(Clock::time_point until) {
    struct pollfd p {
        line_.wakeFd(), POLLIN, 0
    };
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 0))) > 0) {
        uint64_t n;
        (void)!::read(line_.wakeFd(), &n, sizeof n);
    }
}

void ModemWorker::waitTick(Clock::time_point until) {
    sleepUntilWoken(until);
    if (!port_->read(in_))
        throw Error(Text::tr("The modem at %1 went away (unplugged?).").arg(line_.config().device));
}

void ModemWorker::waitWake(Clock::time_point until) {
    while (!line_.stopping() && Clock::now() < until) {
        runWork();
        sleepUntilWoken(until);
    }
}

void ModemWorker::waitForDevice(Clock::time_point until, DeviceWatch::Look before) {
    DeviceWatch watch(line_.config().device, UucpLock::folder());
    if (DeviceWatch::look(line_.config().device) != before) {
        waitWake(std::min(until, Clock::now() + kSettle));
        return;
    }
    while (!line_.stopping() && Clock::now() < until) {
        runWork();
        struct pollfd p[2] = {{line_.wakeFd(), POLLIN, 0}, {watch.fd(), POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (::poll(p, 2, static_cast<int>(std::max<int64_t>(left, 0))) <= 0) continue;
        if (p[0].revents) {
            uint64_t n;
            (void)!::read(line_.wakeFd(), &n, sizeof n);
        }
        if (p[1].revents) {
            // The node comes first and its group a moment later: the attempt waits for both.
            waitWake(std::min(until, Clock::now() + kSettle));
            return;
        }
    }
}

std::optional<QString> ModemWorker::nextLine() {
    for (;;) {
        const size_t end = in_.find_first_of("\r\n");
        if (end == std::string::npos) return std::nullopt;
        std::string text = in_.substr(0, end);
        in_.erase(0, end + 1);
        // A key pressed while a half-duplex line turns from sending to receiving reaches us
        // between two audio sessions, as its DLE pair in one of the modem's answers: it is a
        // key of the call, and no part of the answer. (What follows CONNECT is voice data, left
        // in `in_` untouched.)
        for (size_t at = text.find(kDle); at != std::string::npos && at + 1 < text.size();
             at = text.find(kDle, at)) {
            onKey(text[at + 1]);
            text.erase(at, 2);
        }
        QString l = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed();
        if (!l.isEmpty()) return l;
    }
}

ModemWorker::Reply ModemWorker::command(const QString& text) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(line_.config().answerTimeoutMs);
    port_->write(text.toStdString() + "\r", deadline);
    Reply reply;
    for (;;) {
        while (auto l = nextLine()) {
            if (*l == text) continue;  // the echo, until ATE0
            if (isFinal(*l)) {
                reply.final = *l;
                // The stream that follows CONNECT is voice data, which may begin with the LF
                // of the CONNECT line.
                if (reply.final == QLatin1String("CONNECT") && !in_.empty() && in_[0] == '\n')
                    in_.erase(0, 1);
                return reply;
            }
            ModemCallerId probe;
            if (*l == QLatin1String("RING") || readCallerIdLine(*l, probe))
                handleLine(*l);
            else
                reply.info << *l;
        }
        if (Clock::now() >= deadline)
            throw NoAnswer(Text::tr("the modem at %1 does not answer (%2: no answer within %3 s)")
                               .arg(line_.config().device, text)
                               .arg(line_.config().answerTimeoutMs / 1000.0));
        waitIo(deadline);
    }
}

void ModemWorker::awaitFinal(Clock::time_point deadline) {
    for (;;) {
        while (auto l = nextLine())
            if (isFinal(*l)) return;
        if (Clock::now() >= deadline) return;
        waitIo(deadline);
    }
}

void ModemWorker::runWork() {
    while (auto work = line_.takeWork()) work();
}

// --- set-up ---------------------------------------------------------------------------------

void ModemWorker::setUp() {
    for (int attempt = 0;; ++attempt) {
        port_ = std::make_unique<SerialPort>(line_.config().device);
        in_.clear();
        try {
            probe();
            return;
        } catch (const NoAnswer& e) {
            port_.reset();
            // A modem that did not answer is reset and tried once more before the line gives up.
            if (attempt == 1 || line_.stopping()) throw Error(e.description());
        }
    }
}

void ModemWorker::probe() {
    const QString& device = line_.config().device;
    const auto noVoice = [&](const QString& why) {
        return Refused(Text::tr("the modem at %1 has no voice mode (%2)").arg(device, why));
    };
    command(QStringLiteral("ATZ"));
    command(QStringLiteral("ATE0"));
    const Reply classes = command(QStringLiteral("AT+FCLASS=?"));
    if (!classes.ok()) throw noVoice(Text::tr("AT+FCLASS=? answered %1").arg(classes.final));
    if (!listsVoice(classes.info))
        throw noVoice(Text::tr("AT+FCLASS=? lists only %1").arg(classes.info.join(' ')));
    command(QStringLiteral("ATS0=0"));
    // DTR dropped (the port closed, also by a program that was killed) hangs up.
    command(QStringLiteral("AT&D2"));
    // Voice data is binary: a modem left in software flow control (as some are after ATZ) would
    // take the XON and XOFF bytes of the audio sent to it as flow control and drop them. Flow
    // control is hardware (RTS/CTS), as V.253 asks for voice; the audio itself is paced by this
    // thread's clock, so a modem without it is not flooded either.
    if (!command(QStringLiteral("AT+IFC=2,2")).ok())
        qInfo().noquote() << Text::tr(
                                 "The modem at %1 does not take AT+IFC=2,2 (hardware flow "
                                 "control).")
                                 .arg(device);
    if (!line_.config().country.isEmpty() &&
        !command(QStringLiteral("AT+GCI=") + line_.config().country).ok())
        qWarning().noquote() << Text::tr("The modem at %1 does not take the country code %2.")
                                    .arg(device, line_.config().country);
    for (const QString& c : line_.config().init)
        if (!command(c).ok())
            throw Refused(
                Text::tr("the modem at %1 refuses the command %2 of init=").arg(device, c));
    const Reply voice = command(QStringLiteral("AT+FCLASS=8"));
    if (!voice.ok()) throw noVoice(Text::tr("AT+FCLASS=8 answered %1").arg(voice.final));
    // Formatted caller-ID; older chipsets know only the older command, some none at all.
    if (!command(QStringLiteral("AT+VCID=1")).ok() && !command(QStringLiteral("AT#CID=1")).ok())
        qInfo().noquote() << Text::tr("The modem at %1 delivers no caller-ID.").arg(device);
    const Reply list = command(QStringLiteral("AT+VSM=?"));
    const auto chosen = chooseCompression(list.info);
    if (!chosen)
        throw Refused(Text::tr("the modem at %1 offers no voice compression at 8000 Hz that "
                               "Kestrin can use (AT+VSM=? lists %2)")
                          .arg(device, list.info.join(QStringLiteral("; "))));
    if (!command(QStringLiteral("AT+VSM=%1,8000").arg(chosen->id)).ok() &&
        !command(QStringLiteral("AT+VSM=%1").arg(chosen->id)).ok())
        throw Refused(
            Text::tr("the modem at %1 refuses its own compression %2").arg(device, chosen->name));
    compression_ = *chosen;
    duplex_ = command(QStringLiteral("AT+VTR=?")).ok();
    const Reply model = command(QStringLiteral("AT+GMM"));
    qInfo().noquote() << Text::tr("The modem at %1 (%2) is ready: %3, %4.")
                             .arg(device, model.info.join(' '), chosen->name,
                                  duplex_ ? Text::tr("full duplex") : Text::tr("half duplex"));
}

// --- the loop -------------------------------------------------------------------------------

void ModemWorker::run() {
    while (!line_.stopping()) {
        if (!port_) {
            const auto before = DeviceWatch::look(line_.config().device);
            try {
                setUp();
                line_.setVerdict(false, {});
            } catch (const Refused& e) {
                port_.reset();
                line_.setVerdict(true, e.description());
                waitWake(Clock::time_point::max());
            } catch (const Error& e) {
                port_.reset();
                line_.setVerdict(false, e.description());
                waitForDevice(Clock::now() + std::chrono::milliseconds(line_.config().retryMs),
                              before);
            }
            continue;
        }
        try {
            runWork();
            if (media_ != Media::None)
                mediaTurn();
            else
                idleTurn();
        } catch (const Error& e) {
            // The modem went away or stopped answering: the call is over, and the modem is set
            // up anew.
            media_ = Media::None;
            port_.reset();
            if (auto c = std::exchange(call_, nullptr)) {
                // What the caller said before the modem went is theirs: the part still held
                // back reaches the recording before the call ends.
                const auto rest = hold_.flush();
                if (c->CallState() == CS_CONNECTED && !rest.empty())
                    line_.channel()->pushCaptured(rest.data(), rest.size());
                tones_.clear();
                pendingId_ = {};
                c->setState(CS_DISCONNECTED);
            }
            line_.setVerdict(false, e.description());
        }
    }
    if (!port_) return;
    try {
        if (call_)
            finishCall(false);
        else
            command(QStringLiteral("ATH"));
    } catch (const Error& e) {
        qWarning().noquote() << e.description();
        if (auto c = std::exchange(call_, nullptr)) c->setState(CS_DISCONNECTED);
    }
    port_.reset();
}

void ModemWorker::idleTurn() {
    const bool offering = (call_ && call_->CallState() == CS_OFFERING) || heldRing_;
    const auto ringTimeout = std::chrono::milliseconds(line_.config().ringTimeoutMs);
    waitIo(offering ? lastRing_ + ringTimeout : Clock::time_point::max());
    while (auto l = nextLine()) handleLine(*l);
    if (heldRing_ && Clock::now() >= lastRing_ + ringTimeout) {
        // One ring and no more: nobody saw the call.
        heldRing_ = false;
        pendingId_ = {};
    }
    if (call_ && call_->CallState() == CS_OFFERING && Clock::now() >= lastRing_ + ringTimeout) {
        // The rings stopped: the caller gave up before the machine answered.
        pendingId_ = {};
        std::exchange(call_, nullptr)->setState(CS_DISCONNECTED);
    }
}

void ModemWorker::handleLine(const QString& line) {
    if (line == QLatin1String("RING")) return onRing();
    if (!readCallerIdLine(line, pendingId_)) return;
    if (call_) {
        call_->setCallerId(pendingId_);
        return;
    }
    // The number decides a held call (the name may follow it; the call then learns it).
    if (!heldRing_ || pendingId_.number.isEmpty()) return;
    // "P" (shown as PRIVATE) is a number the caller withheld.
    const QString number =
        pendingId_.number == QLatin1String("PRIVATE") ? QString() : pendingId_.number;
    if (line_.blocks(number)) {
        turnAway();
        return;
    }
    offer();
}

void ModemWorker::turnAway() {
    const ModemCallerId id = std::exchange(pendingId_, {});
    heldRing_ = false;
    ignoreRingsUntil_ = Clock::now() + std::chrono::milliseconds(line_.config().ringTimeoutMs);
    try {
        if (!command(QStringLiteral("AT+VLS=1")).ok()) command(QStringLiteral("ATA"));
        command(QStringLiteral("ATH"));
    } catch (const Error& e) {
        qWarning().noquote() << e.description();
    }
    line_.refused(id.name, id.number == QLatin1String("PRIVATE") ? QString() : id.number,
                  RefusedCall::Reason::Blocked);
}

void ModemWorker::offer() {
    call_ = std::make_shared<ModemCall>(line_.shared_from_this());
    line_.setCall(call_);
    line_.raise(TE_CALLNOTIFICATION, std::make_shared<ITCallNotificationEvent>(call_));
    if (pendingId_.any()) call_->setCallerId(pendingId_);
    if (std::exchange(heldRing_, false))
        line_.raise(TE_ADDRESS,
                    std::make_shared<ITAddressEvent>(AE_RINGING, line_.shared_from_this(), call_));
}

void ModemWorker::onRing() {
    const auto now = Clock::now();
    const auto ringTimeout = std::chrono::milliseconds(line_.config().ringTimeoutMs);
    // The rings of a call the machine turned down go on until the caller gives up.
    if (now < ignoreRingsUntil_) {
        ignoreRingsUntil_ = now + ringTimeout;
        return;
    }
    if (!call_) {
        if (!line_.acceptsCalls()) return;
        // The first ring waits for the caller-ID while callers are screened; a second ring
        // without one offers the call as it is.
        if (!heldRing_ && line_.screens()) {
            heldRing_ = true;
            lastRing_ = now;
            return;
        }
        offer();
    }
    if (call_->CallState() != CS_OFFERING) return;
    lastRing_ = now;
    line_.raise(TE_ADDRESS,
                std::make_shared<ITAddressEvent>(AE_RINGING, line_.shared_from_this(), call_));
}

// --- the call -------------------------------------------------------------------------------

void ModemWorker::answer(const std::shared_ptr<ModemCall>& call) {
    if (call != call_ || call->CallState() != CS_OFFERING)
        throw Error(Text::tr("The call is not offering."));
    // Off hook: AT+VLS=1 connects the line in voice mode; some chipsets know only ATA, which
    // some answer VCON and others OK.
    if (!command(QStringLiteral("AT+VLS=1")).ok()) {
        const Reply a = command(QStringLiteral("ATA"));
        if (a.final != QLatin1String("VCON") && !a.ok())
            throw Error(Text::tr("The modem does not go off hook (ATA answered %1).").arg(a.final));
    }
    hold_.flush();
    tones_.clear();
    decoder_.emplace(compression_.coding);
    call_->setState(CS_CONNECTED);
    startMedia(duplex_ ? Media::Duplex : wantTransmit() ? Media::Transmit : Media::Receive);
}

void ModemWorker::hangUp(const std::shared_ptr<ModemCall>& call) {
    if (call != call_ || call->CallState() == CS_DISCONNECTED)
        throw Error(Text::tr("The call is already gone."));
    if (call->CallState() == CS_OFFERING) {
        ignoreRingsUntil_ = Clock::now() + std::chrono::milliseconds(line_.config().ringTimeoutMs);
        pendingId_ = {};
        std::exchange(call_, nullptr)->setState(CS_DISCONNECTED);
        return;
    }
    finishCall(false);
}

void ModemWorker::sendKeys(const std::shared_ptr<ModemCall>& call, const QString& keys) {
    if (call != call_ || call->CallState() != CS_CONNECTED)
        throw Error(Text::tr("The call has no audio to send the tones in."));
    const auto tones = keyTones(keys);
    tones_.insert(tones_.end(), tones.begin(), tones.end());
}

void ModemWorker::finishCall(bool cutTone) {
    if (cutTone) hold_.cutTrailingTone();
    const auto rest = hold_.flush();
    if (!rest.empty()) line_.channel()->pushCaptured(rest.data(), rest.size());
    tones_.clear();
    pendingId_ = {};
    auto call = std::exchange(call_, nullptr);
    try {
        endMedia();
        command(QStringLiteral("ATH"));
    } catch (const Error&) {
        if (call) call->setState(CS_DISCONNECTED);
        throw;
    }
    if (call) call->setState(CS_DISCONNECTED);
}

bool ModemWorker::wantTransmit() const {
    return line_.channel()->playing() || !tones_.empty();
}

// --- the audio ------------------------------------------------------------------------------

void ModemWorker::startMedia(Media media) {
    const QString c = media == Media::Duplex     ? QStringLiteral("AT+VTR")
                      : media == Media::Transmit ? QStringLiteral("AT+VTX")
                                                 : QStringLiteral("AT+VRX");
    const Reply r = command(c);
    if (r.final != QLatin1String("CONNECT"))
        throw Error(
            Text::tr("The modem does not start its audio (%1 answered %2).").arg(c, r.final));
    media_ = media;
    dle_.reset();
    nextFrame_ = Clock::now();
    feedMedia();
}

void ModemWorker::endMedia() {
    const Media m = std::exchange(media_, Media::None);
    if (m == Media::None) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(line_.config().answerTimeoutMs);
    // Receiving ends with any byte from the host (DLE ! by custom); sending with DLE ETX.
    port_->write(m == Media::Receive ? std::string{kDle, '!'} : std::string{kDle, kEtx}, deadline);
    takeCapture();
    if (m != Media::Transmit) {
        // The modem's stream runs on to its own DLE ETX; what comes until then is dropped.
        bool ended = false;
        while (!ended) {
            std::string bytes = std::exchange(in_, {});
            for (size_t i = 0; i < bytes.size(); ++i) {
                const auto r = dle_.feed(bytes[i]);
                if (r == DleReader::Result::Event) onKey(dle_.event());
                if (r == DleReader::Result::End) {
                    in_ = bytes.substr(i + 1);
                    ended = true;
                    break;
                }
            }
            dle_.takeData();
            if (ended || Clock::now() >= deadline) break;
            waitIo(deadline);
        }
    }
    awaitFinal(deadline);
}

void ModemWorker::mediaTurn() {
    const auto now = Clock::now();
    if (media_ == Media::Transmit || media_ == Media::Duplex) {
        // After a stall the lost time is not made up in a burst.
        if (nextFrame_ + std::chrono::milliseconds(200) < now) nextFrame_ = now;
        while (nextFrame_ <= now + kLead) {
            sendFrame();
            nextFrame_ += kFrameTime;
        }
    }
    waitTick(now + kFrameTime);
    feedMedia();
    if (media_ == Media::Transmit && !wantTransmit()) {
        endMedia();
        startMedia(Media::Receive);
    } else if (media_ == Media::Receive && wantTransmit()) {
        endMedia();
        startMedia(Media::Transmit);
    }
}

void ModemWorker::feedMedia() {
    std::string bytes = std::exchange(in_, {});
    for (size_t i = 0; i < bytes.size() && media_ != Media::None; ++i) {
        const auto r = dle_.feed(bytes[i]);
        if (r == DleReader::Result::More) continue;
        takeCapture();
        const char e = dle_.event();
        if (r == DleReader::Result::End) {
            // The modem ended the audio by itself (its inactivity timer): it is started again.
            in_ = bytes.substr(i + 1) + in_;
            const Media m = std::exchange(media_, Media::None);
            awaitFinal(Clock::now() + std::chrono::milliseconds(line_.config().answerTimeoutMs));
            if (call_)
                startMedia(m == Media::Duplex ? m
                           : wantTransmit()   ? Media::Transmit
                                              : Media::Receive);
            return;
        }
        // Busy or dial tone: the exchange tells us the caller has hung up, after some seconds
        // of that tone, which are cut off the message. A loop drop or the modem's silence
        // detection ends the call as it is.
        if (e == 'b' || e == 'd' || e == 'l' || e == 's') {
            in_ = bytes.substr(i + 1) + in_;
            finishCall(e == 'b' || e == 'd');
            return;
        }
        // A fax (the 1100 Hz calling tone) or a data modem (1300 Hz) called: nobody speaks, and
        // the screech held back is no message. The line hangs up.
        if (e == 'c' || e == 'e') {
            in_ = bytes.substr(i + 1) + in_;
            qInfo().noquote() << Text::tr("A %1 called the modem line \"%2\": hung up.")
                                     .arg(e == 'c' ? Text::tr("fax") : Text::tr("data modem"),
                                          line_.config().name);
            hold_.flush();
            finishCall(false);
            return;
        }
        onKey(e);
    }
    takeCapture();
}

void ModemWorker::takeCapture() {
    const std::string data = dle_.takeData();
    // While sending, the modem's stream carries events only.
    if (data.empty() || media_ == Media::Transmit || !decoder_) return;
    std::vector<int16_t> samples;
    decoder_->decode(data, samples);
    const auto ready = hold_.push(samples);
    const auto& channel = line_.channel();
    channel->callerHeard();
    if (!ready.empty()) channel->pushCaptured(ready.data(), ready.size());
}

void ModemWorker::sendFrame() {
    int16_t frame[sound::LineChannel::kFrame];
    line_.channel()->pullFrame(frame);
    for (auto& s : frame) {
        if (tones_.empty()) break;
        s = tones_.front();
        tones_.pop_front();
    }
    std::string coded, shielded;
    encodeSamples(frame, std::size(frame), compression_.coding, coded);
    appendShielded(coded, shielded);
    port_->write(shielded,
                 Clock::now() + std::chrono::milliseconds(line_.config().answerTimeoutMs));
}

void ModemWorker::onKey(char key) {
    if (!isKey(key) || !call_ || !call_->detecting() || call_->CallState() != CS_CONNECTED) return;
    line_.raise(TE_DIGITEVENT,
                std::make_shared<ITDigitDetectionEvent>(call_, static_cast<unsigned char>(key)));
}

}  // namespace platform::telephony::modem
