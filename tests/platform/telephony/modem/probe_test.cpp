// Probing a modem before a line is made of it, against the simulated modem: what it is, and the
// reason in words when a line cannot use it.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "platform/telephony/modem/ModemProbe.h"
#include "platform/telephony/modem/UucpLock.h"
#include "support/SimModem.h"

namespace platform::telephony::modem {
namespace {

using kestrin::test::ModemProfile;
using kestrin::test::SimCoding;
using kestrin::test::SimModem;

// Two compressions, both usable at 8000 Hz, so that the probe has a choice to make; the test below
// expects the 16-bit linear one. The cases that need a refusal start from this profile and spoil
// one thing each.
ModemProfile voiceModem() {
    ModemProfile p;
    p.compressions = {{129, "129,\"16-BIT LINEAR\",16,0,(7200,8000),(0),(0)", SimCoding::Linear16},
                      {130, "130,\"ULAW\",8,0,(8000),(0),(0)", SimCoding::Ulaw}};
    return p;
}

TEST(ModemProbe, AVoiceModemTellsWhatItIsAndIsPutBackInDataMode) {
    SimModem sim(voiceModem());
    const QString device = QString::fromStdString(sim.path());
    const ModemReport r = probeModem(device);
    EXPECT_TRUE(r.usable()) << r.problem.toStdString();
    EXPECT_EQ(r.model, "SIMULATED V.253 MODEM");
    EXPECT_TRUE(r.voice);
    EXPECT_TRUE(r.callerId);
    EXPECT_EQ(r.compressions.size(), 2);
    EXPECT_EQ(r.compression, "16-BIT LINEAR");
    // Probing has to switch to voice to find out, so it must also switch back and leave the modem
    // fit for data calls.
    EXPECT_TRUE(sim.received("AT+FCLASS=0"));
}

TEST(ModemProbe, SaysInWordsWhyALineCannotUseIt) {
    struct Case {
        const char* what;
        // Changes the working profile for the case. Null marks the silent modem, whose profile
        // stays good but which is told not to answer.
        std::function<void(ModemProfile&)> profile;
        const char* reason;
    } cases[] = {
        {"no voice class", [](ModemProfile& p) { p.classes = "0,1"; }, "has no voice mode"},
        {"voice refused", [](ModemProfile& p) { p.voice = false; }, "has no voice mode"},
        {"no 8000 Hz compression",
         [](ModemProfile& p) {
             // The voice class is still there and only the rate is wrong: 7200 is offered and 8000
             // is not, so the probe must get as far as the compression list.
             p.compressions = {{1, "1,\"ADPCM\",4,0,(7200),(0),(0)", SimCoding::Linear8}};
         },
         "offers no voice compression at 8000 Hz"},
        {"silent", nullptr, "does not answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModemProfile p = voiceModem();
        if (c.profile) c.profile(p);
        SimModem sim(p);
        if (!c.profile) sim.setAnswering(false);
        // 300 ms keeps the silent case short.
        const ModemReport r = probeModem(QString::fromStdString(sim.path()), 300);
        EXPECT_FALSE(r.usable());
        EXPECT_TRUE(r.problem.contains(QLatin1String(c.reason))) << r.problem.toStdString();
    }
    // A path with no device behind it gets its own reason, not the one for a silent modem.
    const ModemReport none = probeModem(QStringLiteral("/dev/ttyACM-kestrin-none"));
    EXPECT_TRUE(none.problem.contains("There is no modem at")) << none.problem.toStdString();
}

TEST(ModemProbe, AModemHeldByAnotherProgramIsLeftAlone) {
    SimModem sim(voiceModem());
    const QString device = QString::fromStdString(sim.path());
    // The program's lock folder is its own (lock_folder.cpp).
    QFile lock(UucpLock::fileFor(device));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // The parent process is sure to be running, so the lock counts as live; one with a dead pid
    // would be stale and taken over.
    lock.write(QByteArray::number(static_cast<qint64>(::getppid())).rightJustified(10) + "\n");
    // Closed before probing, so that the pid is in the file when the probe reads it.
    lock.close();
    const ModemReport r = probeModem(device);
    EXPECT_TRUE(r.problem.contains("is in use by another program")) << r.problem.toStdString();
    EXPECT_TRUE(sim.commands().empty());
    QFile::remove(lock.fileName());
    // The same modem is usable once the lock is gone, which shows that the lock alone kept the
    // probe out.
    EXPECT_TRUE(probeModem(device).usable());
}

TEST(ModemProbe, ADeviceThatMayNotBeOpenedNamesTheDialoutGroup) {
    SimModem sim(voiceModem());
    const QByteArray device = QByteArray::fromStdString(sim.path());
    // Leaves group and others no access, which is what stops the other user when the test runs as
    // root.
    ASSERT_EQ(::chmod(device.constData(), 0600), 0);
    // Written in the thread and read only after join(), so it needs no lock.
    ModemReport r;
    // As another user, in a thread of its own (root's file access is given up with the uid).
    std::thread other([&] {
        // setfsuid changes file access for the calling thread only and leaves the effective uid at
        // 0, so the later geteuid() checks still see root and the change can be undone. Without
        // root, the owner's own access is taken away instead.
        if (::geteuid() == 0) ::setfsuid(65534);
        if (::geteuid() != 0) ::chmod(device.constData(), 0);
        r = probeModem(QString::fromLatin1(device));
        if (::geteuid() == 0) ::setfsuid(0);
    });
    other.join();
    ::chmod(device.constData(), 0600);
    EXPECT_TRUE(r.problem.contains("dialout")) << r.problem.toStdString();
}

}  // namespace
}  // namespace platform::telephony::modem
