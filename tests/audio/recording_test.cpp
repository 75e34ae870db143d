/*
 * Runs recordings against a simulated line and clock and compares the stored files byte for byte.
 * A recording streams raw samples to tmp.tmp beside a tmp.inf description; when the limit, a
 * hang-up or StopRecording ends it, the samples become a WAV file, either a message named after
 * the caller labels or, with the machine off, the greeting. The tests break this path at several
 * stages, at the start, on a full disk, in the save or by a crash, and then often build a second
 * frmMain on the same folder, since its construction recovers what was left.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <csignal>
#include <functional>
#include <optional>

#include "messages/MessageName.h"
#include "messages/MessageStore.h"
#include "support/MachineFixture.h"
#include "support/Umask.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;
using platform::telephony::DC_NORMAL;
using platform::telephony::SimLineConfig;

// A file that is missing or cannot be opened reads as empty, so comparing it with expected bytes
// fails without a separate check.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header every recording carries, written out field by field.
QByteArray waveHeader(int bits, uint32_t dataBytes) {
    QByteArray h;
    // Writes the lowest byte first whatever the machine's own byte order: 8000 in four bytes
    // becomes 40 1F 00 00 in hexadecimal.
    auto le = [&h](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    const uint32_t align = static_cast<uint32_t>(bits / 8);
    h.append("RIFF");
    // The RIFF size leaves out the first eight bytes of the file: 44 - 8 = 36 plus the data. Two
    // seconds in 16 bits hold 32000 bytes of data, so 32036 stands here.
    le(dataBytes + 36, 4);
    h.append("WAVEfmt ");
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(8000, 4);
    le(8000 * align, 4);
    le(align, 2);
    le(static_cast<uint32_t>(bits), 2);
    h.append("data");
    le(dataBytes, 4);
    return h;
}

// Samples that differ from their neighbours, so a shifted, doubled or missing part shows.
std::vector<int16_t> speech(double seconds) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * 8000));
    // Each sample is 37 above the last and wraps through the 16-bit range: sample 886 would be
    // 32782 and is stored as -32754. The pattern repeats only after 65536 samples, about 8.2
    // seconds, so a slip of one whole second shows too.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 37) & 0xFFFF);
    return s;
}

// `count` samples from `from` on as the capture delivers them: 16-bit little-endian, or
// unsigned 8-bit.
QByteArray pcm(const std::vector<int16_t>& s, size_t count, int bits, size_t from = 0) {
    QByteArray b;
    for (size_t i = from; i < from + count; ++i) {
        if (bits == 8) {
            // Keeps the high byte and moves it to the unsigned range 8-bit sound uses: -32768
            // becomes 0, silence becomes 128 and 32767 becomes 255.
            b.append(static_cast<char>((s[i] >> 8) + 128));
        } else {
            b.append(static_cast<char>(s[i] & 0xFF));
            b.append(static_cast<char>((static_cast<uint16_t>(s[i]) >> 8) & 0xFF));
        }
    }
    return b;
}

// Files larger than `bytes` cannot be written while this lives (as on a full disk).
class FileSizeLimit {
  public:
    // A write past the limit normally raises SIGXFSZ, which ends the process. With the signal
    // ignored the write fails with an error instead, as on a full disk, so it is ignored before
    // the limit drops. The limit covers the whole process and concerns file sizes, not free space:
    // a file can still be created empty, and data already written stays.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without special rights.
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so no write can meet the low limit while
        // the signal is deadly again.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

class Recording : public MachineFixture {
  protected:
    void SetUp() override { useLine(); }

    frmMain& m() { return machine(); }

    // The saved message takes its name from these three labels, so they must be filled before the
    // save. The window is a parameter because the crash tests fill one they build themselves.
    void showCaller(frmMain& w, const QString& time, const QString& name, const QString& number) {
        w.lblTime->setText(time);
        w.lblName->setText(name);
        w.lblNumber->setText(number);
    }
    // The machine on "Line 1", showing a caller, with `said` coming from the line.
    void callerOnLine(const std::vector<int16_t>& said) {
        switchOn();
        ASSERT_FALSE(m().strWaveIn.isEmpty());
        showCaller(m(), QStringLiteral("12-24-99 3-04-05 PM"), QStringLiteral("Smith"),
                   QStringLiteral("555"));
        line->waveInDevice()->setSamples(said);
    }
    QString messagePath(const QString& time, const QString& name, const QString& number) const {
        return messagesDir() + QLatin1Char('/') + MessageFileName(time, name, number);
    }
    QString smithsMessage() const {
        return messagePath(QStringLiteral("12-24-99 3-04-05 PM"), QStringLiteral("Smith"),
                           QStringLiteral("555"));
    }
    bool rawLeft() const { return QFile::exists(home() + QStringLiteral("/tmp.tmp")); }
    // Hidden entries count, or dot-named leftovers of a save would pass unseen. The list comes in
    // QDir's default order, by name regardless of case, and the tests compare it as a whole list.
    QStringList everythingIn(const QString& dir) const {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(Recording, LimitEndsTheRecordingAfterItsLengthHoldingEverySampleFromTheStart) {
    const auto said = speech(63);
    callerOnLine(said);
    struct Case {
        int16_t seconds;
        int bits;
    } cases[] = {{60, 16}, {0, 16}, {2, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.seconds << " s, " << c.bits << " bits");
        // A device that refuses 16 bits makes the recording fall back to 8 bits, hence one byte a
        // sample in that case.
        line->waveInDevice()->setRefuse16Bit(c.bits == 8);
        line->waveInDevice()->setSamples(said);
        m().m_len = c.seconds;
        m().RecordFile();
        if (c.seconds > 0) {
            // Clock steps off the second boundaries: each notification arrives a little after
            // its position, with some samples of the next second already captured.
            advance(1);
            // For two seconds this stops at 1 + 1996 = 1997 ms, just short of the limit, and the
            // next step goes to 2007 ms, just past it.
            advance(c.seconds * 1000 - 4);
            EXPECT_TRUE(m().stream.dsCapture) << "still recording just before the limit";
            advance(10);
        } else {
            settle();
        }
        EXPECT_FALSE(m().stream.dsCapture);
        // A limit of two seconds gets notifications at 0, 1 and 2 seconds, and 2 - 3 = -1; a limit
        // of zero gets the one at the start, and 0 - 1 = -1.
        EXPECT_EQ(m().intSecondsLeft, -1) << "one notification at the start and one a second";

        const QByteArray wav = fileBytes(smithsMessage());
        const auto samples = static_cast<size_t>(c.seconds) * 8000;
        const auto dataBytes = static_cast<uint32_t>(samples * static_cast<size_t>(c.bits / 8));
        ASSERT_EQ(wav.size(), 44 + static_cast<qsizetype>(dataBytes));
        EXPECT_EQ(wav.left(44), waveHeader(c.bits, dataBytes));
        EXPECT_TRUE(wav.mid(44) == pcm(said, samples, c.bits)) << "samples lost or shifted";
        EXPECT_FALSE(rawLeft());
        QFile::remove(smithsMessage());
    }
}

TEST_F(Recording, CallerHangingUpMidSecondLeavesEverythingSaidSoFar) {
    const auto said = speech(12);
    callerOnLine(said);
    m().m_len = 60;
    m().RecordFile();
    // 10.4 seconds are 83200 samples or 166400 bytes. The last 0.4 second falls between two
    // notifications, so StopRecording has to fetch it.
    advance(10400);
    m().StopRecording();
    const QByteArray wav = fileBytes(smithsMessage());
    EXPECT_EQ(wav.left(44), waveHeader(16, 166400));
    EXPECT_TRUE(wav.mid(44) == pcm(said, 83200, 16));
    EXPECT_FALSE(m().stream.dsCapture);
    EXPECT_FALSE(rawLeft());
}

// The disk fills in the middle of a message and has room again before it is saved: the seconds
// it refused wait in memory, and the message holds the whole call, every sample in its place.
TEST_F(Recording, SecondsThatFindTheDiskFullWaitUntilItHasRoomAgain) {
    const auto said = speech(7);
    callerOnLine(said);
    struct Case {
        const char* what;
        int fullFor;  // ms, from the second second on
        bool hangUp;  // the caller hangs up as the disk frees; else the limit ends the message
        // The length of the whole call at 8000 samples a second: 2 + 2 + 2 seconds up to the limit
        // give 48000, and 2 + 3.5 up to the hang-up give 44000.
        size_t samples;
    } cases[] = {{"room again during the call", 2000, false, 48000},
                 {"room again as the caller hangs up", 3500, true, 44000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->waveInDevice()->setSamples(said);
        QSignalSpy stored(&m(), &frmMain::messageRecorded);
        m().m_len = 6;
        m().RecordFile();
        advance(2000);
        {
            // Room for a part of the next second only, ending within a sample.
            FileSizeLimit full(32000 + 101);
            // Two seconds have filled 32000 bytes, so the next write gets 101 bytes in, 50 samples
            // and half of one, and is then refused. What waits in memory must go on from the right
            // byte, or the samples after it would be shifted.
            advance(c.fullFor);
        }
        if (c.hangUp)
            m().StopRecording();
        else
            advance(2000);
        EXPECT_FALSE(m().stream.dsCapture);
        EXPECT_EQ(fileBytes(smithsMessage()),
                  waveHeader(16, static_cast<uint32_t>(2 * c.samples)) + pcm(said, c.samples, 16));
        EXPECT_EQ(stored.size(), 1);
        EXPECT_FALSE(rawLeft());
        QFile::remove(smithsMessage());
    }
}

// Messages are the owner's to share as the umask says, unlike the settings and the log.
TEST_F(Recording, AMessageHasTheModeTheUmaskGives) {
    callerOnLine(speech(3));
    // The mask takes bits away from 0666, the mode of a plain new file: 0666 without 027 is 0640.
    for (const auto& [mask, mode] : {std::pair{022, 0644}, {027, 0640}, {077, 0600}}) {
        SCOPED_TRACE(mask);
        const ScopedUmask umask(static_cast<mode_t>(mask));
        m().m_len = 2;
        m().RecordFile();
        advance(2000);
        ASSERT_TRUE(QFile::exists(smithsMessage()));
        EXPECT_EQ(fileMode(smithsMessage()), mode);
        QFile::remove(smithsMessage());
    }
}

TEST_F(Recording, FailedStartLeavesNothingBehindAndHangsUp) {
    callerOnLine(speech(1));
    const QString lineDevice = m().strWaveIn;
    struct Case {
        const char* what;
        QString device;
        QString failure;
    } cases[] = {{"device busy", lineDevice, QStringLiteral("The device is busy.")},
                 {"no such device", QStringLiteral("{00000000-0000-0000-0000-000000000000}"), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line->waveInDevice()->setFailure(c.failure);
        m().strWaveIn = c.device;
        m().blnAnswer = true;  // cleared by the hang-up
        m().RecordFile();
        advance(1000);
        EXPECT_FALSE(m().stream.dsCapture);
        EXPECT_FALSE(m().blnAnswer);
        // Neither raw samples nor their description may stay, or the next start would take them
        // for a cut-off recording.
        EXPECT_EQ(everythingIn(home()), QStringList{QStringLiteral("Messages")});
        EXPECT_TRUE(boxes.isEmpty());
    }
}

TEST_F(Recording, BlankCallerInformationWritesNothingAndReleasesNothing) {
    callerOnLine(speech(2));
    for (const QString& time : {QString(), QStringLiteral("   ")}) {
        showCaller(m(), time, QString(), QString());
        m().m_len = 1;
        m().blnAnswer = true;  // stays set unless the call is hung up
        m().RecordFile();
        // The limit comes here, but with no caller text to name a file the save stops early, and
        // the capture, the raw file and the call stay as they are. The second pass therefore
        // begins with the first capture still held.
        advance(1000);
        EXPECT_TRUE(everythingIn(messagesDir()).isEmpty());
        EXPECT_FALSE(QFile::exists(greetFile()));
        EXPECT_TRUE(m().stream.dsCapture);
        EXPECT_TRUE(rawLeft());
        EXPECT_TRUE(m().blnAnswer);
    }
}

TEST_F(Recording, GreetingIsRecordedWhileOffAndASecondStopLeavesIt) {
    const auto said = speech(3);
    audio->defaultIn()->setSamples(said);
    m().m_len = 1200;
    m().RecordFile();
    advance(2500);
    m().StopRecording();
    const QByteArray greeting = fileBytes(greetFile());
    EXPECT_EQ(greeting, waveHeader(16, 40000) + pcm(said, 20000, 16));
    EXPECT_FALSE(rawLeft());

    // No recording runs now; a stop that went through the save again would replace the greeting.
    m().StopRecording();
    EXPECT_EQ(fileBytes(greetFile()), greeting);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Recording, CallOnTheDefaultDeviceIsAMessageAndNeverTheGreeting) {
    SimLineConfig c;
    c.name = QStringLiteral("Line without capture");
    // waveIn is left unset, so switching on finds no capture device and strWaveIn stays empty. An
    // empty strWaveIn alone must therefore not be taken as the sign of a greeting.
    c.waveOut = 2;
    addLine(c);
    setSetting(QStringLiteral("Card"), c.name);
    writeWav(greetFile(), tone(1.0));
    const QByteArray greeting = fileBytes(greetFile());
    const auto said = speech(3);
    audio->defaultIn()->setSamples(said);
    switchOn();
    ASSERT_TRUE(m().strWaveIn.isEmpty());
    showCaller(m(), QStringLiteral("12-24-99 3-04-05 PM"), QStringLiteral("Smith"),
               QStringLiteral("555"));
    m().m_len = 2;
    m().RecordFile();
    advance(2000);
    EXPECT_EQ(fileBytes(smithsMessage()), waveHeader(16, 32000) + pcm(said, 16000, 16));
    EXPECT_EQ(fileBytes(greetFile()), greeting);
}

TEST_F(Recording, SecondStartWhileRecordingLeavesTheRecordingAlone) {
    const auto said = speech(5);
    callerOnLine(said);
    m().m_len = 4;
    m().RecordFile();
    advance(1500);
    // These three would change if the second start were carried out: a new buffer, a fresh
    // countdown from 1200, and a raw file begun again.
    const auto buffer = m().stream.dsCaptureBuffer;
    const int32_t left = m().intSecondsLeft;
    const qint64 raw = QFileInfo(home() + QStringLiteral("/tmp.tmp")).size();
    m().m_len = 1200;
    m().RecordFile();
    EXPECT_EQ(m().stream.dsCaptureBuffer, buffer);
    EXPECT_EQ(m().intSecondsLeft, left);
    EXPECT_EQ(QFileInfo(home() + QStringLiteral("/tmp.tmp")).size(), raw);
    advance(2500);
    EXPECT_FALSE(m().stream.dsCapture) << "the first start's limit still ends it";
    EXPECT_TRUE(fileBytes(smithsMessage()).mid(44) == pcm(said, 32000, 16));
}

// The caller is answered, greeted and recorded by the call sequence; the recording's limit
// comes while the message cannot be written.
TEST_F(Recording, FailedSaveDuringACallIsShownKeptAndSavedAtTheNextStart) {
    struct Case {
        const char* what;
        // Makes the save fail and returns the limit if one is used; the limit then lasts as long
        // as the optional. The disk-full case leaves 80020 bytes: the raw five seconds take 5 *
        // 16000 = 80000 and fit, while the message with its 44-byte header needs 80044 and does
        // not. The optional is built in place, since a temporary copied into it would restore the
        // old limit when destroyed.
        std::function<std::optional<FileSizeLimit>(const QString& messages)> fail;
        std::function<void(const QString& messages)> mend;
    } cases[] = {
        {"disk full",
         [](const QString&) { return std::optional<FileSizeLimit>(std::in_place, 80000 + 20); },
         [](const QString&) {}},
        {"message folder refused",
         [](const QString& dir) {
             QDir(dir).removeRecursively();
             QFile f(dir);
             f.open(QIODevice::WriteOnly);
             return std::optional<FileSizeLimit>();
         },
         [](const QString& dir) {
             QFile::remove(dir);
             QDir().mkpath(dir);
         }},
    };
    writeWav(greetFile(), tone(1.0));
    const QByteArray greeting = fileBytes(greetFile());
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("5"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        switchOn();
        auto call = ringingCall(5, CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
        advance(1200);  // answered, greeted, beeped
        ASSERT_TRUE(m().stream.dsCapture);
        // Taken during the call, for the time label is filled by the call itself and the file has
        // to be found by this name after the restart.
        const QString expected =
            MessageFileName(m().lblTime->text(), QStringLiteral("Smith"), QStringLiteral("555"));
        {
            std::optional<FileSizeLimit> limit = c.fail(messagesDir());
            advance(5000);
        }
        EXPECT_TRUE(m().windowTitle().startsWith(QStringLiteral("SaveWaveFile Failed: ")))
            << m().windowTitle().toStdString();
        EXPECT_EQ(call->disconnectCode(), DC_NORMAL) << "the call is hung up";
        EXPECT_FALSE(m().stream.dsCapture);
        EXPECT_FALSE(rawLeft());
        EXPECT_TRUE(QFileInfo(messagesDir()).isFile() || everythingIn(messagesDir()).isEmpty())
            << everythingIn(messagesDir()).join('|').toStdString();
        EXPECT_EQ(fileBytes(greetFile()), greeting);
        EXPECT_EQ(QFileInfo(home() + QStringLiteral("/unsaved-1.tmp")).size(), 80000);

        c.mend(messagesDir());
        // Building a machine on the same folder runs the recovery, which saves the kept samples
        // now that the obstacle is gone.
        frmMain restarted(frmMain::Services{telephony, sound});
        const QByteArray wav = fileBytes(messagesDir() + QLatin1Char('/') + expected);
        EXPECT_EQ(wav.size(), 44 + 80000);
        EXPECT_EQ(wav.left(44), waveHeader(16, 80000));
        EXPECT_EQ(restarted.windowTitle(), QStringLiteral("Answering Machine Kestrin"));
        EXPECT_EQ(everythingIn(home()).filter(QStringLiteral("unsaved")), QStringList());
        EXPECT_EQ(restarted.lblNumMsg->text(), QStringLiteral("1"));

        QDir(messagesDir()).removeRecursively();
        QDir().mkpath(messagesDir());
        m().cmdOn->click();
    }
}

// A message handler is a plain function and cannot capture, so the lines it keeps live here. The
// tests clear the list before they install the handler.
QStringList loggedWarnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) loggedWarnings << text;
}

// The disk fills up in the middle of a message: nothing half-written stays, the samples are kept,
// and the failure reaches the log and the desktop, not only the window title.
TEST_F(Recording, FullDiskLeavesNoHalfWrittenFileAndIsLoggedAndNotified) {
    writeWav(greetFile(), tone(1.0));
    setSetting(QStringLiteral("MaxMessage"), QStringLiteral("5"));
    switchOn();
    QSignalSpy notices(&m(), &frmMain::unattendedFailure);
    auto call = ringingCall(5, CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
    advance(1200 + 2000);  // answered, greeted, beeped, two seconds recorded
    ASSERT_TRUE(m().stream.dsCapture);
    loggedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    {
        FileSizeLimit full(0);
        // Late caller-ID: its description is rewritten beside the samples, which now fails.
        call->deliverCallerId({QStringLiteral("Smith Jr"), QStringLiteral("555")});
        advance(4000);
    }
    qInstallMessageHandler(previous);
    EXPECT_FALSE(m().stream.dsCapture);
    const QStringList left = everythingIn(home());
    // An empty file can be made even under a limit of zero, so an unfinished one would show up by
    // name here.
    EXPECT_EQ(left.filter(QStringLiteral(".new")), QStringList()) << left.join('|').toStdString();
    EXPECT_EQ(left.filter(QStringLiteral(".part")), QStringList()) << left.join('|').toStdString();
    EXPECT_EQ(QFileInfo(home() + QStringLiteral("/unsaved-1.tmp")).size(), 32000);
    EXPECT_TRUE(m().windowTitle().startsWith(QStringLiteral("SaveWaveFile Failed: ")));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Message not saved"));
    EXPECT_EQ(notices[0][1].toString(), m().windowTitle());
    ASSERT_EQ(loggedWarnings.size(), 1);
    EXPECT_TRUE(loggedWarnings[0].contains(m().windowTitle())) << loggedWarnings[0].toStdString();

    frmMain restarted(frmMain::Services{telephony, sound});
    EXPECT_EQ(restarted.lblNumMsg->text(), QStringLiteral("1"));
}

// The disk has room for a second of the message and no more, to the end of the call: what it
// took is kept for the next start, and the owner is told of a failed save, never of a new
// message that lacks most of what the caller said.
TEST_F(Recording, DiskThatStaysFullGivesTheFailedSaveNoticeAndNoNewMessage) {
    writeWav(greetFile(), tone(1.0));
    switchOn();
    QSignalSpy notices(&m(), &frmMain::unattendedFailure);
    QSignalSpy stored(&m(), &frmMain::messageRecorded);
    auto call = ringingCall(5, CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
    advance(1200);  // answered, greeted, beeped
    ASSERT_TRUE(m().stream.dsCapture);
    loggedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    {
        // The first second takes 16000 bytes and the next gets 4000 in, which gives the 20000 kept
        // at the end; later seconds find no room.
        FileSizeLimit full(20000);
        // 14 s and a little: the part of a second at the hang-up would fit on the disk.
        advance(14050);
        call->hangUp();
        settle();
    }
    qInstallMessageHandler(previous);
    EXPECT_FALSE(m().stream.dsCapture);
    EXPECT_TRUE(stored.isEmpty()) << "no new message";
    EXPECT_EQ(everythingIn(messagesDir()), QStringList()) << "nothing half-written";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Message not saved"));
    EXPECT_TRUE(notices[0][1].toString().startsWith(QStringLiteral("SaveWaveFile Failed: ")))
        << notices[0][1].toString().toStdString();
    EXPECT_EQ(m().windowTitle(), notices[0][1].toString());
    ASSERT_EQ(loggedWarnings.size(), 1);
    EXPECT_TRUE(loggedWarnings[0].contains(m().windowTitle())) << loggedWarnings[0].toStdString();
    EXPECT_EQ(QFileInfo(home() + QStringLiteral("/unsaved-1.tmp")).size(), 20000)
        << "what the disk took is kept";
}

// A disk already full when the recording would start: the caller's message is lost, and that is
// said; no description file is left half-written.
TEST_F(Recording, RecordingThatCannotStartOnAFullDiskIsNotifiedAndLeavesNothing) {
    writeWav(greetFile(), tone(1.0));
    switchOn();
    QSignalSpy notices(&m(), &frmMain::unattendedFailure);
    auto call = ringingCall(5, CallerId{QStringLiteral("Smith"), QStringLiteral("555")});
    {
        // In force before the call is answered; the 1200 ms cover the answer, the greeting and the
        // beep, so it is the start of the recording that fails.
        FileSizeLimit full(0);
        advance(1200);
    }
    EXPECT_EQ(call->disconnectCode(), DC_NORMAL);
    EXPECT_EQ(everythingIn(home()),
              (QStringList{QStringLiteral("Greet.wav"), QStringLiteral("Messages")}));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0][0].toString(), QStringLiteral("Message not recorded"));
    EXPECT_TRUE(notices[0][1].toString().startsWith(QStringLiteral("RecordFile Failed: ")));
}

TEST_F(Recording, FailedGreetingSaveIsShownAndKeepsTheOldGreeting) {
    writeWav(greetFile(), tone(1.0));
    const QByteArray greeting = fileBytes(greetFile());
    m().m_len = 1200;
    m().RecordFile();
    advance(4000);
    {
        // The raw samples are already written, 64000 bytes. The limit lets the save write more
        // than the old greeting's length but not the 64044 bytes needed, so a save made straight
        // into the old file would have ruined it.
        FileSizeLimit full(greeting.size() + 1000);
        m().StopRecording();
    }
    ASSERT_EQ(boxes.size(), 1);
    const QString kept = home() + QStringLiteral("/greeting-unsaved-1.tmp");
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("SaveWaveFile Failed: ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].endsWith(QStringLiteral(" The greeting was not changed. The recording "
                                                 "is kept as %1.")
                                      .arg(kept)))
        << boxes[0].toStdString();
    EXPECT_EQ(fileBytes(greetFile()), greeting);
    const QStringList left{QStringLiteral("Greet.wav"), QStringLiteral("greeting-unsaved-1.inf"),
                           QStringLiteral("greeting-unsaved-1.tmp"), QStringLiteral("Messages")};
    EXPECT_EQ(everythingIn(home()), left);
    EXPECT_EQ(QFileInfo(kept).size(), 4 * 16000) << "every second recorded";
    EXPECT_FALSE(m().stream.dsCapture);

    // Neither the next recording nor the next start takes it away.
    m().RecordFile();
    advance(2000);
    m().StopRecording();
    frmMain restarted(frmMain::Services{telephony, sound});
    EXPECT_EQ(everythingIn(home()), left);
    EXPECT_EQ(QFileInfo(kept).size(), 4 * 16000);
}

TEST_F(Recording, MessageCutOffByACrashIsSavedAtTheNextStartUnderItsLatestCallerInfo) {
    const auto said = speech(8);
    line->waveInDevice()->setRefuse16Bit(true);
    // Restarted with the message folder listed at once, and listed on a thread of its own while
    // the machine starts, as the program does.
    for (const auto first : {MessageStore::FirstListing::Now, MessageStore::FirstListing::Ahead}) {
        SCOPED_TRACE(first == MessageStore::FirstListing::Now ? "listed at once" : "ahead");
        line->waveInDevice()->setSamples(said);
        {
            frmMain crashing(frmMain::Services{telephony, sound});
            // Given by hand, because this machine is never switched on; with a line device set,
            // the recording is still a message.
            crashing.strWaveIn = line->waveInDevice()->info().guid;
            showCaller(crashing, QStringLiteral("t"), QStringLiteral("UNKNOWN"),
                       QStringLiteral("UNKNOWN"));
            crashing.m_len = 60;
            crashing.RecordFile();
            advance(2500);
            // The caller's name arrives during the recording, so the description on disk has to be
            // written again; the restart goes by it, not by the first one.
            showCaller(crashing, QStringLiteral("t"), QStringLiteral("Smith"),
                       QStringLiteral("555"));
            // 6.5 seconds have run, but the last half second has not reached the disk: six seconds
            // at one byte a sample make the 48000 bytes found later.
            advance(4000);
            // Gone without a stop: what is on disk now is what a crash leaves.
        }
        ASSERT_TRUE(rawLeft());
        // Stands for a save that a crash interrupted. The restart has to clear it away, as the
        // folder is later expected to hold the one message alone.
        QFile cutOffSave(messagesDir() + QStringLiteral("/.kestrin-Ab12Cd.part"));
        ASSERT_TRUE(cutOffSave.open(QIODevice::WriteOnly));
        cutOffSave.close();

        frmMain restarted(frmMain::Services{telephony, sound, nullptr,
                                            new MessageStore(messagesDir(), nullptr, first)});
        EXPECT_TRUE(QFile::exists(
            messagePath(QStringLiteral("t"), QStringLiteral("Smith"), QStringLiteral("555"))))
            << "saved as the machine is made, whether or not its folder is listed yet";
        // The listing may run on a thread of its own, which the simulated clock does not drive, so
        // this waits in real time, up to 30 seconds. The label stays empty until the count is
        // known.
        const QDeadlineTimer deadline(30000);
        while (restarted.lblNumMsg->text().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(restarted.lblNumMsg->text(), QStringLiteral("1"));
        EXPECT_EQ(everythingIn(messagesDir()),
                  QStringList{MessageFileName(QStringLiteral("t"), QStringLiteral("Smith"),
                                              QStringLiteral("555"))});
        EXPECT_EQ(fileBytes(messagePath(QStringLiteral("t"), QStringLiteral("Smith"),
                                        QStringLiteral("555"))),
                  waveHeader(8, 48000) + pcm(said, 48000, 8));
        EXPECT_EQ(everythingIn(home()), QStringList{QStringLiteral("Messages")});
        QFile::remove(
            messagePath(QStringLiteral("t"), QStringLiteral("Smith"), QStringLiteral("555")));
    }
}

TEST_F(Recording, GreetingCutOffByACrashIsNotInstalled) {
    writeWav(greetFile(), tone(1.0));
    const QByteArray greeting = fileBytes(greetFile());
    {
        // The machine is off, so this is a greeting, cut off after three seconds. The restart
        // drops it: the old greeting stays, no message is made of it and the raw file goes.
        frmMain crashing(frmMain::Services{telephony, sound});
        crashing.m_len = 1200;
        crashing.RecordFile();
        advance(3000);
    }
    frmMain restarted(frmMain::Services{telephony, sound});
    EXPECT_EQ(fileBytes(greetFile()), greeting);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(rawLeft());
}

TEST_F(Recording, ANewRecordingMovesUnsavedRawSamplesAsideInsteadOfOverwritingThem) {
    frmMain& w = m();  // loaded: the start-up recovery has run already
    // Samples of an earlier recording that could not be saved, still waiting beside tmp.tmp.
    const auto earlier = speech(2);
    {
        // Closed at the end of the block, which flushes the samples and the description before
        // RecordFile looks for them.
        QFile raw(home() + QStringLiteral("/tmp.tmp"));
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(pcm(earlier, earlier.size(), 16));
        QFile info(home() + QStringLiteral("/tmp.inf"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(R"({"bits":16,"message":true,"time":"t0","name":"Earlier","number":"1"})");
    }
    callerOnLine(speech(4));
    w.m_len = 60;
    // This recording needs the name tmp.tmp too, so the earlier pair has to be moved first;
    // opening the file afresh would empty it.
    w.RecordFile();
    advance(3500);
    w.StopRecording();
    ASSERT_TRUE(QFile::exists(smithsMessage()));

    frmMain restarted(frmMain::Services{telephony, sound});
    EXPECT_EQ(fileBytes(messagePath(QStringLiteral("t0"), QStringLiteral("Earlier"),
                                    QStringLiteral("1"))),
              waveHeader(16, 32000) + pcm(earlier, earlier.size(), 16))
        << "the earlier samples survive the new recording whole";
}

TEST_F(Recording, AStartBesideARecordingInProgressLeavesItsRawFileAlone) {
    const auto said = speech(6);
    callerOnLine(said);
    m().m_len = 60;
    m().RecordFile();
    advance(2500);
    ASSERT_TRUE(rawLeft());

    // A second start on the same folder while the first still records.
    frmMain second(frmMain::Services{telephony, sound});
    // The new machine must see that the raw file is in use; taking it for the remains of a crash
    // would save half a message and pull the file away from the first.
    EXPECT_TRUE(rawLeft());
    EXPECT_TRUE(QFile::exists(home() + QStringLiteral("/tmp.inf")));
    EXPECT_TRUE(messages().isEmpty()) << "nothing saved from under the running recording";

    advance(2000);
    m().StopRecording();
    const QByteArray wav = fileBytes(smithsMessage());
    // 4.5 seconds give 72000 bytes, so more than the 64000 of four seconds must be there. The
    // comparison then takes as many samples as the file holds.
    ASSERT_GT(wav.size(), 44 + 4 * 16000);
    EXPECT_EQ(wav.mid(44), pcm(said, static_cast<size_t>(wav.size() - 44) / 2, 16))
        << "the message holds every second from the start";
    EXPECT_EQ(messages().size(), 1);
}

}  // namespace
}  // namespace kestrin::test
