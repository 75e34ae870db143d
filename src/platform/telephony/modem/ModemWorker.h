#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/telephony/modem/CallerIdLines.h"
#include "platform/telephony/modem/CaptureHold.h"
#include "platform/telephony/modem/DeviceWatch.h"
#include "platform/telephony/modem/Dle.h"
#include "platform/telephony/modem/SerialPort.h"
#include "platform/telephony/modem/VoiceFormat.h"

namespace platform::telephony::modem {

class ModemCall;
class ModemLine;

// The line's thread: it sets the modem up, reads what the modem says when poll() reports it,
// turns rings, caller-ID lines and DLE events into the line's events, and carries the call's
// audio (AT+VTR where the modem offers it, else AT+VTX while something plays to the caller and
// AT+VRX otherwise). Every exchange with the modem has a deadline.
class ModemWorker {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ModemWorker(ModemLine& line);
    ~ModemWorker();
    ModemWorker(const ModemWorker&) = delete;
    ModemWorker& operator=(const ModemWorker&) = delete;

    // The worker of the calling thread (the line's thread only).
    static ModemWorker& current();
    // Until the line stops; the modem is on hook when it returns.
    void run();

    // The requests of the call, on the line's thread. Each throws Error on failure.
    void answer(const std::shared_ptr<ModemCall>& call);
    void hangUp(const std::shared_ptr<ModemCall>& call);
    void sendKeys(const std::shared_ptr<ModemCall>& call, const QString& keys);

  private:
    enum class Media { None, Transmit, Receive, Duplex };
    struct Reply {
        QString final;
        QStringList info;
        bool ok() const { return final == QLatin1String("OK"); }
    };

    void setUp();
    void probe();
    Reply command(const QString& text);
    void awaitFinal(Clock::time_point deadline);
    std::optional<QString> nextLine();
    void waitIo(Clock::time_point until);
    void waitWake(Clock::time_point until);
    // Sleeps until `until` or until the line is woken, whichever comes first.
    void sleepUntilWoken(Clock::time_point until);
    // During a call: until the next frame (or a request), then takes what the modem sent
    // meanwhile. However the device cuts the stream into pieces (a USB modem sends 64 bytes at
    // a time), the line wakes once a frame.
    void waitTick(Clock::time_point until);
    // As waitWake, and also until the device may have come back (re-plugged, or let go by
    // the program that held its lock).
    // `before` is how the device looked before the attempt that failed.
    void waitForDevice(Clock::time_point until, DeviceWatch::Look before);
    void runWork();

    void idleTurn();
    void handleLine(const QString& line);
    void onRing();
    // Offers the call that is ringing (with the first ring, if it was held back).
    void offer();
    // Off hook and on hook again at once: the blocked caller's call ends before its second ring.
    void turnAway();

    void mediaTurn();
    void startMedia(Media media);
    void endMedia();
    void feedMedia();
    void takeCapture();
    void sendFrame();
    bool wantTransmit() const;
    void onKey(char key);
    void finishCall(bool cutTone);

    ModemLine& line_;
    std::unique_ptr<SerialPort> port_;
    std::string in_;  // what the modem sent that is not yet read
    Compression compression_;
    bool duplex_ = false;

    std::shared_ptr<ModemCall> call_;
    ModemCallerId pendingId_;
    Clock::time_point lastRing_;
    Clock::time_point ignoreRingsUntil_;
    // The first ring of a call not yet offered: while callers are screened, a call is offered
    // only once its caller-ID (which comes after the first ring) has been let through.
    bool heldRing_ = false;

    Media media_ = Media::None;
    DleReader dle_;
    std::optional<SampleDecoder> decoder_;
    CaptureHold hold_;
    std::deque<int16_t> tones_;
    Clock::time_point nextFrame_;
};

}  // namespace platform::telephony::modem
