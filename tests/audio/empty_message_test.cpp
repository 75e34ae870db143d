// A caller who hangs up on the beep leaves no message: under one second of sound that never
// rises above -45 dBFS is not stored, counted or announced, and its sound goes to the trash.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "audio/EmptyRecording.h"
#include "audio/WaveFile.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;

TEST(EmptyRecording, IsUnderOneSecondAndNeverAboveMinus45dBFS) {
    struct Case {
        const char* name;
        int bits;
        size_t samples;
        int peak;  // the one loudest sample, in 16-bit units (its sign alternates)
        bool empty;
    } cases[] = {
        {"nothing at all", 16, 0, 0, true},
        {"a tenth of a second of silence", 16, 800, 0, true},
        {"just under a second at -45 dBFS", 16, 7999, 184, true},
        {"one sample above -45 dBFS", 16, 7999, 185, false},
        {"a loud click", 16, 100, -20000, false},
        {"one second of silence", 16, 8000, 0, false},
        {"a long silence", 16, 80000, 0, false},
        {"8-bit silence", 8, 4000, 0, true},
        {"8-bit, one step off silence", 8, 4000, 256, false},
    };
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("tmp.tmp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b;
        for (size_t i = 0; i < c.samples; ++i) {
            const int s = i == c.samples / 2 ? c.peak : 0;
            if (c.bits == 8)
                b.append(static_cast<char>(static_cast<uint8_t>(s / 256 + 128)));
            else
                b.append(reinterpret_cast<const char*>(&s), 2);  // little-endian low half
        }
        QFile f(raw);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        EXPECT_EQ(isEmptyRecording(raw, pcmFormat(static_cast<uint16_t>(c.bits))), c.empty);
    }
    EXPECT_FALSE(isEmptyRecording(dir.filePath(QStringLiteral("missing")), pcmFormat(16)))
        << "what cannot be read is kept";
}

class EmptyMessage : public MachineFixture {
  protected:
    // A call answered and greeted; the caller says `words` after the beep, then hangs up
    // `afterMs` after the beep.
    void call(const QString& name, std::vector<int16_t> words, int afterMs) {
        auto c = ringingCall(5, CallerId{name, QStringLiteral("555")});
        advance(50 + 1000 + 100);  // answered, greeted, beeped: recording
        ASSERT_TRUE(machine().stream.capturing());
        c->speak(std::move(words));
        advance(afterMs);
        c->hangUp();
        settle();
        advance(100);
    }
};

TEST_F(EmptyMessage, AHangUpOnTheBeepLeavesNoMessageAndAShortWordIsKept) {
    useLineWithGreeting();
    switchOn();
    QSignalSpy recorded(&machine(), &frmMain::messageRecorded);

    call(QStringLiteral("Gone"), {}, 0);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("0"));
    EXPECT_EQ(recorded.size(), 0) << "no notification";
    ASSERT_EQ(trashed().size(), 1) << "the sound is in the trash, not lost";
    EXPECT_TRUE(trashed()[0].startsWith(QStringLiteral("empty ")));
    EXPECT_TRUE(trashed()[0].contains(QStringLiteral(",Gone,555.wav")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/tmp.tmp")));
    EXPECT_FALSE(machine().objCall) << "hung up and ready for the next call";

    // A quarter of a second of a word at -30 dBFS is a message.
    call(QStringLiteral("Brief"), tone(0.25, 440, 1000), 300);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral(",Brief,555.wav")));
    EXPECT_EQ(recorded.size(), 1);

    // So is a caller who stays silent past one second.
    call(QStringLiteral("Quiet"), {}, 1500);
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(recorded.size(), 2);
    EXPECT_EQ(machine().lblNumMsg->text(), QStringLiteral("2"));
    EXPECT_EQ(trashed().size(), 1);
}

}  // namespace
}  // namespace kestrin::test
