// The modem line through the real provider and a simulated V.253 modem on a pseudo-terminal:
// set-up and its refusals, a call's rings and caller-ID, audio both ways, keys and the hang-up.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>

#include "platform/Error.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/line/LineChannel.h"
#include "platform/telephony/NotInService.h"
#include "platform/telephony/modem/BusyDevice.h"
#include "platform/telephony/modem/ModemLine.h"
#include "platform/telephony/modem/ModemProvider.h"
#include "platform/telephony/modem/UucpLock.h"
#include "support/ModemProfiles.h"
#include "support/RtpKit.h"
#include "support/SimModem.h"

using namespace platform::telephony;
using namespace platform::telephony::modem;
using kestrin::test::ModemProfile;
using kestrin::test::rockwellProfile;
using kestrin::test::SimCoding;
using kestrin::test::SimModem;

namespace {

// The line's events, as the telephony object would get them.
class Events : public EventSink {
  public:
    // The events come from the line's side while the test polls, so the state here is only touched
    // under mutex_. The tests below are independent of each other: one event may set the call and
    // also count as a ring or a caller-ID change.
    void raise(TAPI_EVENT kind, std::shared_ptr<ITTapiEventObject> event,
               std::shared_ptr<ITAddress>) override {
        std::lock_guard lock(mutex_);
        if (kind == TE_CALLNOTIFICATION)
            call_ = std::dynamic_pointer_cast<ITCallNotificationEvent>(event)->Call();
        if (auto a = std::dynamic_pointer_cast<ITAddressEvent>(event);
            a && a->Event() == AE_RINGING)
            ++rings_;
        if (kind == TE_CALLINFOCHANGE) ++callerIds_;
        if (auto d = std::dynamic_pointer_cast<ITDigitDetectionEvent>(event))
            digits_ += static_cast<char>(d->Digit());
    }
    // Null until a call notification has come, which is how a test tells that a caller was never
    // offered.
    std::shared_ptr<Call> call() {
        std::lock_guard lock(mutex_);
        return call_;
    }
    int rings() {
        std::lock_guard lock(mutex_);
        return rings_;
    }
    int callerIds() {
        std::lock_guard lock(mutex_);
        return callerIds_;
    }
    std::string digits() {
        std::lock_guard lock(mutex_);
        return digits_;
    }

    // The call gate's part: none unless a blocker is set.
    void setBlocker(std::function<bool(const QString&)> blocker) {
        std::lock_guard lock(mutex_);
        blocker_ = std::move(blocker);
    }
    // True as soon as a blocker is set, whatever it would answer, so a test must set it before the
    // first RING for that call to be screened.
    bool screens() override {
        std::lock_guard lock(mutex_);
        return bool(blocker_);
    }
    // The blocker runs with mutex_ held, and the mutex is not recursive: a blocker that called
    // back into this object would lock up.
    bool blocks(const QString& number) override {
        std::lock_guard lock(mutex_);
        return blocker_ && blocker_(number);
    }
    void refused(const RefusedCall& call) override {
        std::lock_guard lock(mutex_);
        refused_.push_back(call);
    }
    // A copy, so the test can index into it while the line's side may still be adding to the list.
    std::vector<RefusedCall> refusedCalls() {
        std::lock_guard lock(mutex_);
        return refused_;
    }

  private:
    std::mutex mutex_;
    std::shared_ptr<Call> call_;
    int rings_ = 0, callerIds_ = 0;
    std::string digits_;
    std::function<bool(const QString&)> blocker_;
    std::vector<RefusedCall> refused_;
};

// What the line's capture delivers, as the SIP tests collect it.
using Recording = kestrin::siptest::CollectingSink;

// A 440 Hz tone of a fixed number of frames that then runs dry, so a test can wait for playback to
// end by itself.
class Tone : public platform::sound::PlaybackSource {
  public:
    explicit Tone(size_t length) : length_(length) {}
    int sampleRate() const override { return 8000; }
    int channels() const override { return 1; }
    // The position is kept from one read to the next, so the sine goes on without a jump. A short
    // count marks the end: with a length of 2400, reads of 1000 frames give 1000, 1000, 400 and
    // then 0.
    size_t read(int16_t* out, size_t frames) override {
        size_t n = 0;
        for (; n < frames && at_ < length_; ++n, ++at_)
            out[n] =
                static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * at_ / 8000.0));
        return n;
    }

  private:
    size_t length_, at_ = 0;
};

// Mean absolute sample over [from, to). The sum is divided by the full range even where the
// samples stop short, so missing audio counts as silence and pulls the level down. A sine of
// amplitude A comes to about 0.64 A: the Tone's 8000 gives about 5100. An empty range gives 0.
double level(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) sum += std::abs(static_cast<int>(s[i]));
    return to > from ? sum / static_cast<double>(to - from) : 0;
}

// A caller's voice: a tone gliding up and down, nothing like a steady busy tone.
std::vector<int16_t> voice(size_t n) {
    std::vector<int16_t> v(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        // The phase is summed step by step instead of being computed from i, so the pitch glides
        // with no clicks. It swings between 100 and 900 Hz, once in about 3770 samples, or just
        // under half a second.
        phase += 2 * std::numbers::pi * (500 + 400 * std::sin(i / 600.0)) / 8000.0;
        v[i] = static_cast<int16_t>(6000 * std::sin(phase));
    }
    return v;
}

// Busy tone: 480 + 620 Hz, half a second on and off.
std::vector<int16_t> busyTone(double seconds) {
    std::vector<int16_t> v(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = i / 8000.0;
        // Doubling t and cutting it to a whole number gives the half-second slot: 0.3 s is slot 0
        // and sounds, 0.7 s is slot 1 and is silent. Each sine has amplitude 4000, so their sum
        // stays within 8000 and fits a 16-bit sample.
        const bool on = static_cast<int>(t * 2) % 2 == 0;
        v[i] = on ? static_cast<int16_t>(4000 * (std::sin(2 * std::numbers::pi * 480 * t) +
                                                 std::sin(2 * std::numbers::pi * 620 * t)))
                  : 0;
    }
    return v;
}

class ModemLineTest : public ::testing::Test {
  protected:
    // Builds the simulated modem first, because its path is the device the line is configured
    // with. The modem is set up only when a test then calls setNotificationsRegistered(true), so a
    // test can still change the modem or set a blocker in between. Events is replaced here, so a
    // provider from an earlier open() must already be gone: a test that opens in a loop calls
    // TearDown() at the end of each pass.
    void open(ModemProfile profile, int answerTimeoutMs = 2000) {
        events = std::make_unique<Events>();
        modem = std::make_unique<SimModem>(std::move(profile));
        ModemLineConfig config;
        config.name = "Landline";
        config.device = QString::fromStdString(modem->path());
        config.answerTimeoutMs = answerTimeoutMs;
        // The 3 is the wave device id that the set-up test expects back from waveDeviceId().
        provider = std::make_unique<ModemProvider>(sound, std::vector{config}, 3);
        provider->initialize(*events);
        line = provider->lines()[0];
    }
    // Two rings with the caller-ID lines between them; the offered call.
    std::shared_ptr<Call> ring(const std::vector<std::string>& callerId = {}) {
        // Each step waits for its event before the next line is sent, so the caller-ID is sure to
        // be handled between the two rings. The counts are compared with exactly 1 and 2, so this
        // works once per open(), on a fresh Events. It suits calls without a blocker, where the
        // first ring is reported at once.
        modem->line("RING");
        EXPECT_TRUE(modem->waitUntil([&] { return events->rings() == 1; }));
        for (const auto& l : callerId) modem->line(l);
        if (!callerId.empty()) {
            EXPECT_TRUE(modem->waitUntil([&] { return events->callerIds() > 0; }));
        }
        modem->line("RING");
        EXPECT_TRUE(modem->waitUntil([&] { return events->rings() == 2; }));
        return events->call();
    }
    // The provider goes first, so that the line lets go of the modem while the simulated device
    // still exists. Loops call this themselves and gtest calls it once more at the end; resetting
    // an empty pointer does nothing, so the second call is harmless.
    void TearDown() override {
        provider.reset();
        modem.reset();
    }

    // Members are destroyed in reverse order, so the sound service and the event sink, declared
    // before the provider, outlive it.
    platform::sound::SoundService sound;
    // Filled from the start for the lock test, which makes its provider without open().
    std::unique_ptr<Events> events = std::make_unique<Events>();
    std::unique_ptr<SimModem> modem;
    std::unique_ptr<ModemProvider> provider;
    std::shared_ptr<ModemLine> line;
};

TEST_F(ModemLineTest, SetsTheModemUpForVoiceWithCallerIdAndTheBestCompression) {
    open(rockwellProfile());
    line->setNotificationsRegistered(true);
    EXPECT_EQ(line->State(), AS_INSERVICE);
    // Only that each command was sent is checked, not the order.
    for (const char* c : {"ATZ", "ATE0", "AT+FCLASS=?", "AT+FCLASS=8", "AT+VCID=1", "AT+VSM=?"})
        EXPECT_TRUE(modem->received(c)) << c;
    EXPECT_EQ(modem->compression(), 129);
    EXPECT_EQ(line->waveDeviceId("wave/in"), 3u);
}

TEST_F(ModemLineTest, AModemWithoutVoiceIsRefusedWithTheReason) {
    struct Case {
        std::string classes;
        bool voice;
        const char* reason;
    };
    // Three ways to lack voice: class 8 is listed but switching to it fails, the list has no 8,
    // and the query for the list itself gets ERROR. In the last two, voice stays true so that the
    // list alone decides.
    for (const Case& c : {Case{"0,1,8", false, "has no voice mode (AT+FCLASS=8 answered ERROR)"},
                          Case{"(0,1,2)", true, "has no voice mode (AT+FCLASS=? lists only"},
                          Case{"", true, "has no voice mode (AT+FCLASS=? answered ERROR)"}}) {
        ModemProfile p = rockwellProfile();
        p.classes = c.classes;
        p.voice = c.voice;
        open(p);
        try {
            line->setNotificationsRegistered(true);
            ADD_FAILURE() << c.classes << " taken";
        } catch (const NotInService&) {
            ADD_FAILURE() << c.classes << " out of service only";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(
                e.description().contains(QString("the modem at %1 ").arg(modem->path().c_str())))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(c.reason)) << e.description().toStdString();
        }
        TearDown();
    }
}

TEST_F(ModemLineTest, AModemThatDoesNotAnswerIsResetAgainThenOutOfService) {
    // A timeout of 200 ms in place of 2000 keeps the test short, since each unanswered command is
    // waited for in full.
    open(rockwellProfile(), 200);
    // Must come before the registration, which is where the set-up commands are sent.
    modem->setAnswering(false);
    EXPECT_THROW(line->setNotificationsRegistered(true), NotInService);
    EXPECT_EQ(line->State(), AS_OUTOFSERVICE);
    EXPECT_TRUE(line->OutOfServiceReason().contains("does not answer (ATZ"));
    const auto sent = modem->commands();
    // The first reset and exactly one repeat: a single ATZ would mean no second try, a third would
    // mean the line goes on after giving up.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ATZ"), 2);
}

TEST_F(ModemLineTest, CallerIdInEachFormReachesTheCall) {
    struct Case {
        std::vector<std::string> lines;
        const char* number;
        const char* name;
    };
    // The forms differ in the spaces around the equals sign, in a missing name, which reads as
    // UNKNOWN, and in the one-letter codes: O becomes OUT OF AREA and P becomes PRIVATE.
    const Case cases[] = {
        {{"DATE = 0321", "TIME = 1405", "NMBR = 5551234", "NAME = ALICE EXAMPLE"},
         "5551234",
         "ALICE EXAMPLE"},
        {{"DATE=0321", "TIME=1405", "NMBR=5551234"}, "5551234", "UNKNOWN"},
        {{"NMBR = O", "NAME = P"}, "OUT OF AREA", "PRIVATE"},
    };
    for (const Case& c : cases) {
        open(rockwellProfile());
        line->setNotificationsRegistered(true);
        auto call = ring(c.lines);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->CallState(), CS_OFFERING);
        EXPECT_EQ(call->CallInfoString(CIS_CALLERIDNUMBER).toStdString(), c.number);
        EXPECT_EQ(call->CallInfoString(CIS_CALLERIDNAME).toStdString(), c.name);
        TearDown();
    }
    open(rockwellProfile());
    line->setNotificationsRegistered(true);
    auto call = ring();
    // With no caller-ID lines at all, asking for the number is an error, unlike a withheld number,
    // which gives a text.
    EXPECT_THROW(call->CallInfoString(CIS_CALLERIDNUMBER), platform::Error);
}

TEST_F(ModemLineTest, ABlockedCallerIsTakenOffHookAndHungUpBeforeTheSecondRingUnseen) {
    struct Case {
        std::vector<std::string> callerId;
        bool blocked;
        // What the refusal reports as the number. It is null for the callers let through, where it
        // is never read.
        const char* reported;
    } cases[] = {
        {{"DATE = 0321", "TIME = 1405", "NMBR = 09001234", "NAME = PRIZE"}, true, "09001234"},
        {{"NMBR = P"}, true, ""},  // withheld
        {{"NMBR = 5551234", "NAME = ALICE"}, false, nullptr},
        {{}, false, nullptr},  // no caller-ID: offered at the second ring
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callerId.empty() ? "none" : c.callerId.back());
        open(rockwellProfile());
        // Blocks withheld numbers, which come as an empty string, and those starting with 0900:
        // 09001234 is stopped, 5551234 passes. As an empty number is blocked, the case without
        // caller-ID also shows that a call lacking those lines is not turned down as withheld.
        events->setBlocker([](const QString& n) { return n.isEmpty() || n.startsWith("0900"); });
        line->setNotificationsRegistered(true);
        // Not followed by a wait, unlike in ring(): while a blocker is set, the first ring is held
        // back until the caller-ID has been judged.
        modem->line("RING");
        for (const auto& l : c.callerId) modem->line(l);
        if (c.blocked) {
            // Waiting for the hang-up command before sending another RING shows that the refusal
            // needed only the first ring and the caller-ID.
            ASSERT_TRUE(modem->waitUntil([&] { return modem->received("ATH"); }));
            // Either command counts as going off hook.
            EXPECT_TRUE(modem->received("AT+VLS=1") || modem->received("ATA"));
            EXPECT_FALSE(modem->offHook());
            // Rings that still arrive after the hang-up must neither bring up a call nor be
            // counted, nor add a second refusal.
            modem->line("RING");
            modem->line("RING");
            ASSERT_TRUE(modem->waitUntil([&] { return events->refusedCalls().size() == 1; }));
            EXPECT_EQ(events->refusedCalls()[0].number, QString::fromLatin1(c.reported));
            EXPECT_EQ(events->refusedCalls()[0].reason, RefusedCall::Reason::Blocked);
            EXPECT_FALSE(events->call()) << "the machine never saw it";
            EXPECT_EQ(events->rings(), 0);
        } else {
            if (!c.callerId.empty()) {
                EXPECT_TRUE(modem->waitUntil([&] { return events->rings() == 1; }))
                    << "offered with its first ring once the caller-ID let it through";
            }
            modem->line("RING");
            // Without caller-ID the first ring is still held when the second comes, so the count
            // goes from 0 to 2; with it, the first ring was already counted above.
            EXPECT_TRUE(modem->waitUntil([&] { return events->rings() == 2; }));
            ASSERT_TRUE(events->call());
            EXPECT_EQ(events->call()->CallState(), CS_OFFERING);
            EXPECT_TRUE(events->refusedCalls().empty());
            EXPECT_FALSE(modem->received("ATH"));
        }
        TearDown();
    }
}

// A whole call on each kind of chipset: answer, the greeting and the beep reach the caller, the
// caller's voice and keys reach the line (on a half-duplex modem also a key pressed as it turns
// from sending to receiving, and voice that follows its CONNECT at once), and the caller's
// hang-up (busy tone) ends the call with the tone cut off the recording.
TEST_F(ModemLineTest, ACallOnEachChipset) {
    for (const ModemProfile& profile : kestrin::test::voiceProfiles()) {
        SCOPED_TRACE(profile.name);
        open(profile);
        line->setNotificationsRegistered(true);
        auto call = ring();
        ASSERT_TRUE(call);
        call->Answer();
        // Checked without waiting: Answer() must have the modem off hook and the call connected by
        // the time it returns.
        EXPECT_EQ(call->CallState(), CS_CONNECTED);
        EXPECT_TRUE(modem->offHook());
        // Has to come before any key is sent, since the digits are expected as events from here
        // on.
        call->DetectDigits(LINEDIGITMODE_DTMF);

        auto recording = std::make_shared<Recording>();
        const auto& channel = line->channel();
        // 2400 frames at 8000 a second are 0.3 s of greeting.
        const uint64_t play = channel->startPlayback(std::make_shared<Tone>(2400));
        ASSERT_TRUE(modem->waitUntil(
            [&] { return level(modem->heard(), 0, modem->heard().size()) > 500; }));
        // The source has to run dry before playback is stopped, or the end of the greeting could
        // be cut off.
        ASSERT_TRUE(modem->waitUntil([&] { return !channel->playing(); }));
        channel->stopPlayback(play);
        // Marks where the greeting ends in what the caller heard, so that the beep is measured
        // alone.
        const size_t greeting = modem->heard().size();
        call->GenerateDigits("*", LINEDIGITMODE_DTMF);
        ASSERT_TRUE(modem->waitUntil([&] {
            // One copy serves both the length and the level, as the modem may hear more between
            // two calls. More than 1600 new samples, 0.2 s at 8000 a second, with a mean above 500
            // means that a tone came through and not just silence.
            const auto h = modem->heard();
            return h.size() > greeting + 1600 && level(h, greeting, h.size()) > 500;
        }));

        if (!profile.fullDuplex) {
            // Queued before the capture starts, because starting it is what turns a half-duplex
            // modem from sending to receiving. Set afterwards, the key would miss the turn and the
            // voice would not follow the CONNECT at once.
            modem->keyAtTurn('9');
            modem->speak(voice(8000));
        }
        const uint64_t capture = channel->startCapture(recording);
        if (!profile.fullDuplex) {
            // The keys below must come while the modem is receiving, so the turn is waited for.
            ASSERT_TRUE(modem->waitUntil([&] { return modem->mode() == "vrx"; }));
        } else {
            // A full-duplex modem has no turn to wait for, so the second of voice starts once the
            // capture is there to take it.
            modem->speak(voice(8000));
        }
        modem->event('5');
        modem->event('#');
        // The 9 pressed at the turn comes first, ahead of the two keys sent once the modem
        // receives.
        const std::string keys = profile.fullDuplex ? "5#" : "95#";
        ASSERT_TRUE(modem->waitUntil([&] { return events->digits() == keys; })) << events->digits();
        // The hang-up comes both as sound and as the modem's own event, and the call has to end on
        // them without any action from the test.
        modem->speak(busyTone(3));
        modem->event('b');
        ASSERT_TRUE(modem->waitUntil([&] { return call->CallState() == CS_DISCONNECTED; }));
        channel->stopCapture(capture);
        EXPECT_FALSE(modem->offHook());

        const auto heard = recording->samples();
        // 400 of the 8000 voice samples, 50 ms, may be lost at the edges.
        EXPECT_GE(heard.size(), 7600u);          // the caller's second of voice
        EXPECT_LE(heard.size(), 8000u + 8000u);  // with at most a second of the tone
        // The voice has amplitude 6000 and so a mean of about 3800. A limit of 2000 leaves room
        // for what the compression does to it, yet fails if about half of it is silence.
        EXPECT_GT(level(heard, 0, 7600), 2000);
        TearDown();
    }
}

TEST_F(ModemLineTest, SwitchingOffPutsTheModemOnHook) {
    open(rockwellProfile());
    line->setNotificationsRegistered(true);
    auto call = ring();
    call->Answer();
    ASSERT_TRUE(modem->offHook());
    // The call is still connected here, and the checks below do not wait: hanging up, leaving
    // voice mode and ending the call must all be done when shutdown() returns.
    provider->shutdown();
    EXPECT_FALSE(modem->offHook());
    EXPECT_EQ(call->CallState(), CS_DISCONNECTED);
    EXPECT_EQ(modem->mode(), "command");
}

}  // namespace

namespace {

// The pid right-aligned in ten columns and a newline, 11 bytes in all: 1234 becomes six spaces,
// the four digits and the newline. It serves both to write the other program's lock and to compare
// with the line's own.
QByteArray lockText(qint64 pid) {
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

// The UUCP lock, as other programs on the same serial device keep it: a lock of a running
// program keeps the line out (the modem is never opened) and is left alone, until the program
// removes it; a lock whose program is gone is taken over; the line's own lock says its pid while it
// works and is gone after it.
TEST_F(ModemLineTest, TheUucpLockOfAnotherProgramIsHonouredAndAStaleOneTakenOver) {
    // A running program: the one that started this test. A pid that no process can have:
    // the kernel's limit, one above the largest it gives.
    const qint64 running = ::getppid();
    QFile limit("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const qint64 noPid = limit.readAll().trimmed().toLongLong();
    // Text that is not a number converts to 0, so this also catches a failed read.
    ASSERT_GT(noPid, 0);
    struct Case {
        const char* name;
        qint64 pid;
        bool taken;
    };
    for (const Case& c : {Case{"running", running, false}, Case{"stale", noPid, true}}) {
        SCOPED_TRACE(c.name);
        modem = std::make_unique<SimModem>(rockwellProfile());
        // Through a link in a folder of its own, as /dev/serial/by-id names a modem: the lock is
        // the device's, and nothing else in that folder wakes the line.
        QTemporaryDir byId;
        const QString device = byId.filePath("usb-Simulated_V.253_Modem-if00");
        ASSERT_TRUE(QFile::link(QString::fromStdString(modem->path()), device));
        const QString lock = UucpLock::fileFor(device);
        // The lock is named after the terminal the link leads to, with the slash in pts/7 as an
        // underscore, and not after the link.
        ASSERT_TRUE(lock.startsWith(UucpLock::folder() + "/LCK..pts_")) << lock.toStdString();
        {
            // The inner scope closes the file, so the pid is on disk before the line looks at the
            // lock.
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(lockText(c.pid));
        }
        ModemLineConfig config;
        config.device = device;
        // Made by hand instead of by open(), because the device is the link and the lock must be
        // there first.
        provider = std::make_unique<ModemProvider>(sound, std::vector{config}, 3);
        provider->initialize(*events);
        line = provider->lines()[0];
        // Reads the file anew at each call. A missing lock gives an empty array, which matches no
        // pid's text.
        const auto read = [&] {
            QFile f(lock);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        if (c.taken) {
            EXPECT_NO_THROW(line->setNotificationsRegistered(true));
            EXPECT_EQ(read(), lockText(QCoreApplication::applicationPid()));
            // The test still holds the line through its own pointer, so the lock has to be
            // released when the provider goes, not when the last reference to the line does.
            provider.reset();
            EXPECT_FALSE(QFile::exists(lock)) << "the line's own lock is removed";
        } else {
            EXPECT_THROW(line->setNotificationsRegistered(true), NotInService);
            const QString why = line->OutOfServiceReason();
            for (const QString& part : {QStringLiteral("in use by another program"),
                                        QStringLiteral("process %1").arg(c.pid), lock})
                EXPECT_TRUE(why.contains(part)) << why.toStdString();
            EXPECT_TRUE(modem->commands().empty()) << "the modem is not touched";
            EXPECT_EQ(read(), lockText(c.pid)) << "another program's lock is left alone";
            // The other program lets go: the line takes the modem well before its next try.
            QFile::remove(lock);
            // Nothing is called on the line here: it has to notice the removed lock by itself and
            // complete the set-up within five seconds.
            EXPECT_TRUE(modem->waitUntil([&] { return line->State() == AS_INSERVICE; },
                                         std::chrono::seconds(5)));
            provider.reset();
        }
        modem.reset();
    }
}

TEST(BusyModem, TheReasonNamesModemManagerWhereItRuns) {
    struct Case {
        const char* program;
        const char* says;
    };
    // Only ModemManager is named, with the remedy; another running program gets the general
    // sentence.
    for (const Case& c : {Case{"ModemManager",
                               "held by ModemManager: keep ModemManager away from "
                               "it with a udev rule setting ID_MM_DEVICE_IGNORE"},
                          Case{"minicom", "is in use by another program"}}) {
        QTemporaryDir proc;
        QDir(proc.path()).mkpath("4242");
        // An entry that is not a pid, as the real /proc has, and with no comm file in it: the
        // search must get past it.
        QDir(proc.path()).mkpath("self");
        QFile comm(proc.filePath("4242/comm"));
        ASSERT_TRUE(comm.open(QIODevice::WriteOnly));
        // The kernel ends comm with a newline, so the name has to be compared without it.
        comm.write(QByteArray(c.program) + '\n');
        comm.close();
        // The second argument stands in for /proc, so the outcome does not depend on what runs on
        // the test machine.
        const QString why = busyReason("/dev/ttyACM0", proc.path());
        EXPECT_TRUE(why.startsWith("The modem at /dev/ttyACM0 ")) << why.toStdString();
        EXPECT_TRUE(why.contains(c.says)) << why.toStdString();
    }
}

}  // namespace
