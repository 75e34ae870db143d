// The owner's log: one line per event on standard error and in a file kept to a bounded size,
// and one line for each call that ends, saying what became of it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "app/Log.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

using platform::telephony::CallerId;

Q_LOGGING_CATEGORY(lcTest, "kestrin.test", QtInfoMsg)
Q_LOGGING_CATEGORY(lcQtChatter, "qt.test", QtInfoMsg)

class OwnersLog : public MachineFixture {
  protected:
    ~OwnersLog() override { qInstallMessageHandler(nullptr); }
    QString text(const char* name = "kestrin.log") const {
        QFile f(dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir;
};

TEST_F(OwnersLog, EachLineIsStampedKeptInItsFileAndTheFileStaysWithinItsBound) {
    installLog(dir.path(), 400);
    const QDateTime before = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    qCInfo(lcTest) << "first line\nwith a second";
    const QDateTime after = QDateTime::currentDateTime();
    qCInfo(lcQtChatter) << "Qt's own";
    const QStringList lines = text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("first line / with a second")))
        << lines[0].toStdString();
    // The local time of the line, to the second.
    const QDateTime stamped =
        QDateTime::fromString(lines[0].section(QLatin1Char(' '), 0, 0), Qt::ISODate);
    EXPECT_TRUE(stamped >= before && stamped <= after) << lines[0].toStdString();
    for (int i = 0; i < 40; ++i) qCInfo(lcTest) << "a line of about forty bytes" << i;
    EXPECT_LE(QFileInfo(dir.filePath(QStringLiteral("kestrin.log"))).size(), 400);
    EXPECT_TRUE(text("kestrin.log.1").contains(QStringLiteral("a line of about forty bytes")))
        << "the full file moves aside";

    // A file moved away (and a new one made in its place, as a log rotation does) or removed by
    // someone else: the next line goes to the file at the path, as the owner looks for it there.
    const QString path = dir.filePath(QStringLiteral("kestrin.log"));
    ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("moved.log"))));
    {
        QFile made(path);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    qCInfo(lcTest) << "after the move";
    EXPECT_TRUE(text().contains(QStringLiteral("after the move")));
    EXPECT_FALSE(text("moved.log").contains(QStringLiteral("after the move")));
    ASSERT_TRUE(QFile::remove(path));
    qCInfo(lcTest) << "after the removal";
    EXPECT_TRUE(text().contains(QStringLiteral("after the removal")));
    EXPECT_EQ(QFile(path).permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFileDevice::Permissions())
        << "the owner's alone";

    // Emptied by someone else (`: > kestrin.log`) when nearly full: the next line fits in it, and
    // the full file of before stays.
    while (QFileInfo(path).size() < 340) qCInfo(lcTest) << "a short line";
    const QString full = text("kestrin.log.1");
    {
        QFile emptied(path);
        ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    qCInfo(lcTest) << "after it was emptied, a line that would not have fitted before";
    EXPECT_EQ(text("kestrin.log.1").toStdString(), full.toStdString());
    EXPECT_EQ(text().count(QLatin1Char('\n')), 1) << text().toStdString();
    EXPECT_TRUE(text().contains(QStringLiteral("after it was emptied"))) << text().toStdString();
}

TEST_F(OwnersLog, ACallThatEndsSaysWhoCalledAndWhatBecameOfIt) {
    useLineWithGreeting();
    switchOn();
    installLog(dir.path());
    // Answered, greeted and recorded: the message is named.
    auto call =
        ringingCall(5, CallerId{QStringLiteral("Alice Example"), QStringLiteral("5551234")});
    advance(6000);
    call->hangUp();
    settle();
    // Rung but never answered.
    auto early = ringingCall(2, CallerId{QStringLiteral("Bob"), QStringLiteral("777")});
    early->hangUp();
    settle();
    const QString log = text();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Call from Alice Example (5551234): message stored as ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Call from Bob (777): not answered")))
        << log.toStdString();
}

}  // namespace
}  // namespace kestrin::test
