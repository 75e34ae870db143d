// The answering machine on a landline: the real main window and the real modem line, on a
// simulated modem on a pseudo-terminal. The modem carries audio in real time, so the machine's
// clock is moved along with the wall clock while the test waits (with a deadline) for what the
// modem or the machine shows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>

#include "platform/telephony/modem/ModemProvider.h"
#include "support/MachineFixture.h"
#include "support/ModemProfiles.h"
#include "support/Signal.h"
#include "support/SimModem.h"

namespace kestrin::test {
namespace {

using namespace std::chrono_literals;
using platform::telephony::modem::ModemLineConfig;
using platform::telephony::modem::ModemProvider;

constexpr int kRate = 8000;

// A caller's voice, and the greeting: a tone gliding up and down, so that it lines up with a
// copy of itself at one place only.
std::vector<int16_t> glide(size_t n, double centre, double swing) {
    std::vector<int16_t> v(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        phase += 2 * std::numbers::pi * (centre + swing * std::sin(i / 600.0)) / kRate;
        v[i] = static_cast<int16_t>(6000 * std::sin(phase));
    }
    return v;
}

// Busy tone: 480 + 620 Hz, half a second on and off.
std::vector<int16_t> busyTone(double seconds) {
    std::vector<int16_t> v(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const bool on = static_cast<int>(t * 2) % 2 == 0;
        v[i] = on ? static_cast<int16_t>(4000 * (std::sin(2 * std::numbers::pi * 480 * t) +
                                                 std::sin(2 * std::numbers::pi * 620 * t)))
                  : 0;
    }
    return v;
}

// The share of a stretch's energy at one frequency (Goertzel): about 0.5 for each half of a
// two-tone key, near 0 where the frequency is absent.
double share(const int16_t* s, size_t n, double hz) {
    const double w = 2 * std::numbers::pi * hz / kRate, c = 2 * std::cos(w);
    double a = 0, b = 0, energy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = s[i];
        const double y = x + c * a - b;
        b = a;
        a = y;
        energy += x * x;
    }
    const double power = a * a + b * b - c * a * b;
    return energy > 0 ? 2 * power / (energy * static_cast<double>(n)) : 0;
}

// The best normalised cross-correlation of `what` within `in`, near `around`, and where.
std::pair<double, size_t> bestMatch(const std::vector<int16_t>& in,
                                    const std::vector<int16_t>& what, size_t around) {
    double best = 0;
    size_t at = 0;
    const size_t from = around > 800 ? around - 800 : 0;
    for (size_t lag = from; lag <= around + 800 && lag + what.size() <= in.size(); ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = 0; i < what.size(); ++i) {
            const double x = in[lag + i], y = what[i];
            xy += x * y, xx += x * x, yy += y * y;
        }
        const double r = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (r > best) best = r, at = lag;
    }
    return {best, at};
}

// Whether some 50 ms of `s` is a clear tone of `hz`.
bool hasTone(const std::vector<int16_t>& s, double hz) {
    for (size_t i = 0; i + 400 <= s.size(); i += 200)
        if (rms(s.data() + i, 400) > 1000 &&
            std::abs(frequency(s.data() + i, 400, kRate) - hz) < hz * kPitchTolerance)
            return true;
    return false;
}

// A message file's samples, as the machine writes them (8 kHz mono, 8 or 16 bits, a 44-byte
// header).
std::vector<int16_t> messageSamples(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    if (b.size() < 44) return {};
    const int bits = static_cast<uint8_t>(b[34]);
    std::vector<int16_t> s;
    for (qsizetype i = 44; i < b.size(); i += bits / 8)
        s.push_back(bits == 8 ? static_cast<int16_t>((static_cast<uint8_t>(b[i]) - 128) << 8)
                              : static_cast<int16_t>(static_cast<uint8_t>(b[i]) |
                                                     (static_cast<uint8_t>(b[i + 1]) << 8)));
    return s;
}

class ModemMachineBase : public MachineFixture {
  protected:
    const std::vector<int16_t> greeting = glide(kRate / 2, 700, 300);

    // The machine on the modem's line (at `device`, else the modem's own path; a modem of the
    // profile unless the test made one), switched on: three rings, two with a message waiting.
    void start(const ModemProfile& profile, const QString& device = {}) {
        profile_ = profile;
        if (!modem) modem = std::make_unique<SimModem>(profile);
        ModemLineConfig c;
        c.name = QStringLiteral("Landline");
        c.device = device.isEmpty() ? QString::fromStdString(modem->path()) : device;
        modemLines = std::make_shared<ModemProvider>(sound, std::vector{c}, 1);
        telephony.addProvider(modemLines);
        setSetting(QStringLiteral("Card"), c.name);
        setSetting(QStringLiteral("NumRings"), QStringLiteral("3"));
        setSetting(QStringLiteral("TollSaver"), QStringLiteral("2"));
        setSetting(QStringLiteral("Secret"), QStringLiteral("77"));
        writeWav(greetFile(), greeting);
        machine();
        switchOn();
        ASSERT_EQ(machine().cmdOn->text(), QStringLiteral("&Off")) << boxes.join(' ').toStdString();
    }
    void TearDown() override {
        if (modemLines) modemLines->shutdown();
    }

    // Moves the machine's clock along with the wall clock until `done` holds.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        auto last = std::chrono::steady_clock::now();
        return waitFor(done, limit, [&] {
            const auto now = std::chrono::steady_clock::now();
            const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
            last += d;
            if (d.count() > 0) advance(static_cast<int>(d.count()));
            settle();
        });
    }

    // One ring, once the machine has counted it; whether it answered on it (then the modem is
    // off hook).
    bool ring() {
        frmMain& m = machine();
        const int counted = m.intRings;
        modem->line("RING");
        EXPECT_TRUE(until([&] { return m.intRings > counted; }));
        // The ring that reaches the threshold has the next tick answer (which may have come
        // while the ring was awaited).
        if (!m.blnAnswer && !modem->offHook()) return false;
        EXPECT_TRUE(until([&] { return modem->offHook(); }));
        return modem->offHook();
    }

    bool callerIdWorks() const { return profile_.vcid || profile_.hashCid; }

    std::unique_ptr<SimModem> modem;
    std::shared_ptr<ModemProvider> modemLines;
    ModemProfile profile_;
};

class ModemMachine : public ModemMachineBase, public ::testing::WithParamInterface<ModemProfile> {
  protected:
    void start() { ModemMachineBase::start(GetParam()); }
};

// Answered on the third ring of an empty folder; the greeting reaches the caller and then the
// beep; the caller's words (and no more than a second of the busy tone after them) are stored
// under the caller's name and number.
TEST_P(ModemMachine, ACallerLeavesAMessage) {
    start();
    frmMain& m = machine();
    EXPECT_FALSE(ring());
    if (callerIdWorks()) {
        for (const char* l : {"DATE = 1225", "TIME = 1405", "NMBR = 5551234", "NAME = ALICE"})
            modem->line(l);
        ASSERT_TRUE(until([&] { return m.lblNumber->text() == QStringLiteral("5551234"); }));
    }
    EXPECT_FALSE(ring());
    ASSERT_TRUE(ring());

    ASSERT_TRUE(until([&] { return m.stream.capturing(); })) << "no recording after the greeting";
    // The beep follows the greeting; both have reached the modem once a key's length has.
    ASSERT_TRUE(until([&] { return modem->heard().size() > greeting.size() + 3 * kRate / 10; }));
    const auto heard = modem->heard();
    const auto [match, at] = bestMatch(heard, greeting, loudSpan(heard, 1000).begin);
    EXPECT_GT(match, 0.9) << "the greeting as the caller heard it";
    const size_t after = at + greeting.size();
    ASSERT_GT(heard.size(), after + 800);
    const int16_t* beep = heard.data() + after;
    const size_t n = std::min<size_t>(heard.size() - after, 1600);
    EXPECT_GT(share(beep, n, 941) + share(beep, n, 1209), 0.6) << "the beep after the greeting";

    // A half-duplex modem sends the caller's words once the beep is over and it records.
    ASSERT_TRUE(until([&] { return modem->mode() == "vrx" || modem->mode() == "vtr"; }));
    modem->speak(glide(kRate, 500, 400));
    modem->speak(busyTone(3));
    modem->event('b');
    ASSERT_TRUE(until([&] { return !m.objCall && messages().size() == 1; }));
    EXPECT_FALSE(modem->offHook());
    const QString name = messages().value(0);
    if (callerIdWorks()) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(",ALICE,5551234.wav"))) << name.toStdString();
    } else {
        EXPECT_TRUE(name.endsWith(QStringLiteral(",UNKNOWN,UNKNOWN.wav"))) << name.toStdString();
    }
    const auto message = messageSamples(messagesDir() + QLatin1Char('/') + name);
    EXPECT_GE(message.size(), kRate * 9 / 10) << "the caller's second of words";
    EXPECT_LE(message.size(), 2 * kRate + kRate / 5) << "at most a second of the busy tone";
    EXPECT_GT(rms(message.data(), std::min<size_t>(message.size(), kRate * 9 / 10)), 2000);
}

// With messages waiting the machine answers on the toll saver's second ring; the remote code
// keyed over the modem plays them back over the line, and keys 1, 2 and 3 are next, repeat and
// stop. A message played to its end is deleted; stop hangs up.
TEST_P(ModemMachine, TheOwnerCallsInAndPlaysMessagesOverTheLine) {
    // A plays to its end; B and C last long enough that a key pressed while they play still
    // finds them playing on a busy machine.
    const struct {
        const char* name;
        double hz;
        double seconds;
    } stored[] = {{"A", 500, 0.6}, {"B", 800, 4.0}, {"C", 1200, 4.0}};
    auto path = [&](int i) {
        return messagesDir() + QStringLiteral("/t%1,%2,10%1.wav").arg(i).arg(stored[i].name);
    };
    start();
    for (int i = 0; i < 3; ++i) writeWav(path(i), tone(stored[i].seconds, stored[i].hz));
    frmMain& m = machine();
    EXPECT_FALSE(ring());
    ASSERT_TRUE(ring());
    modem->event('7');
    modem->event('7');
    ASSERT_TRUE(until([&] { return m.blnPlaying && m.lblName->text() == QStringLiteral("B"); }));
    EXPECT_FALSE(QFile::exists(path(0))) << "played to its end";

    const auto playing = [&](const char* name) {
        return m.blnPlaying && m.lblName->text() == QLatin1String(name);
    };
    const auto first = m.dsBuffer;  // held, so that a new buffer cannot take its place
    modem->event('2');
    ASSERT_TRUE(until([&] { return m.dsBuffer && m.dsBuffer != first && playing("B"); }))
        << "B played again from its start";
    EXPECT_TRUE(QFile::exists(path(1))) << "repeated, not deleted";
    modem->event('1');
    ASSERT_TRUE(until([&] { return playing("C"); }));
    EXPECT_FALSE(QFile::exists(path(1))) << "skipped by Next after it was heard";
    modem->event('3');
    ASSERT_TRUE(until([&] { return !m.blnPlaying && !m.objCall && !modem->offHook(); }));
    EXPECT_TRUE(QFile::exists(path(2))) << "stopped, kept";

    const auto heard = modem->heard();
    for (const auto& s : {stored[0], stored[1]}) EXPECT_TRUE(hasTone(heard, s.hz)) << s.name;
}

INSTANTIATE_TEST_SUITE_P(Chipsets, ModemMachine, ::testing::ValuesIn(voiceProfiles()),
                         [](const ::testing::TestParamInfo<ModemProfile>& i) {
                             std::string name;
                             for (char c : i.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// A fax machine calls: its calling tone (1100 Hz, half a second in every three and a half) is
// reported by the modem as DLE c, whether it comes during the greeting or after the beep. The
// machine hangs up and keeps no message of the screech.
TEST_F(ModemMachineBase, AFaxCallingIsHungUpWithoutAMessage) {
    for (const bool afterBeep : {false, true}) {
        SCOPED_TRACE(afterBeep ? "after the beep" : "during the greeting");
        if (afterBeep) {
            ASSERT_TRUE(until([&] { return machine().isOn() && !machine().objCall; }));
        } else {
            start(rockwellProfile());
        }
        frmMain& m = machine();
        EXPECT_FALSE(ring());
        EXPECT_FALSE(ring());
        ASSERT_TRUE(ring());
        if (afterBeep) {
            ASSERT_TRUE(until([&] { return m.stream.capturing(); }));
        }
        auto cng = tone(0.5, 1100);
        cng.resize(kRate * 7 / 2);
        modem->speak(cng);
        modem->event('c');
        ASSERT_TRUE(until([&] { return !m.objCall && !modem->offHook(); }));
        EXPECT_TRUE(messages().isEmpty()) << messages().join(' ').toStdString();
    }
}

double processCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The modem unplugged during a message, through its /dev/serial/by-id link: what the caller
// said so far is stored, the title gives the reason while the modem is away, no thread spins
// meanwhile, and the line comes back by itself (well before its 30 s retry) when the modem is
// plugged in again, ready for the next call.
TEST_F(ModemMachineBase, AModemUnpluggedDuringAMessageKeepsItAndComesBackWhenReplugged) {
    QTemporaryDir byId;
    const QString link = byId.filePath(QStringLiteral("usb-Simulated_V.253_Modem-if00"));
    ModemProfile profile = rockwellProfile();
    modem = std::make_unique<SimModem>(profile);
    ASSERT_TRUE(QFile::link(QString::fromStdString(modem->path()), link));
    start(profile, link);
    frmMain& m = machine();
    const QString title = m.windowTitle();
    EXPECT_FALSE(ring());
    EXPECT_FALSE(ring());
    ASSERT_TRUE(ring());
    ASSERT_TRUE(until([&] { return m.stream.capturing() && modem->mode() == "vtr"; }));
    modem->speak(glide(2 * kRate, 500, 400));
    ASSERT_TRUE(until([&] { return modem->delivered(); }));

    QFile::remove(link);
    modem.reset();
    ASSERT_TRUE(until([&] { return !m.objCall && messages().size() == 1; }));
    const auto message = messageSamples(messagesDir() + QLatin1Char('/') + messages().value(0));
    EXPECT_GE(message.size(), kRate * 19 / 10) << "the two seconds said before the unplugging";
    ASSERT_TRUE(until([&] { return m.windowTitle().contains(link); }));
    // A landline is not registered anywhere: the title gives the modem's reason alone.
    EXPECT_EQ(m.windowTitle().toStdString(),
              (title + QStringLiteral(" - There is no modem at %1: is it plugged in?").arg(link))
                  .toStdString());

    const double cpu = processCpuSeconds();
    until([] { return false; }, 1s);
    EXPECT_LT(processCpuSeconds() - cpu, 0.3) << "CPU while the modem is away, in a second";

    modem = std::make_unique<SimModem>(profile);
    ASSERT_TRUE(QFile::link(QString::fromStdString(modem->path()), link));
    ASSERT_TRUE(until([&] { return m.windowTitle() == title; }, 10s))
        << m.windowTitle().toStdString();
    EXPECT_FALSE(ring());
    EXPECT_TRUE(ring()) << "answered on the toll saver's ring: a message waits";
}

}  // namespace
}  // namespace kestrin::test
