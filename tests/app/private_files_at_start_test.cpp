// Files an earlier run (or an earlier version) left readable by every user are the owner's only
// once the program has started.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/ProgramFixture.h"
#include "support/Umask.h"

namespace kestrin::test {
namespace {

class PrivateFilesAtStart : public Program {};

TEST_F(PrivateFilesAtStart, FilesLeftReadableByAllBecomeTheOwnersOnly) {
    const ScopedUmask open(022);
    writeConfig(QStringLiteral("Kestrin.ini"), "[Settings]\nSecret=protected form of the code\n");
    writeConfig(QStringLiteral("remote-tries"), "failures=3\n");
    writeConfig(QStringLiteral("lines.ini"), "[a]\nname=Test line\nlisten=127.0.0.1:" +
                                                 QByteArray::number(freeUdpPort()) + "\n");
    const QString config = dir_.filePath(QStringLiteral("config/Kestrin/"));
    const QString state = dir_.filePath(QStringLiteral("state/Kestrin/"));
    QDir().mkpath(state);
    for (const QString& name : {QStringLiteral("kestrin.log"), QStringLiteral("kestrin.log.1")}) {
        QFile f(state + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2026-05-01T10:00:00 a call from 555\n");
    }
    const QStringList files{
        config + QStringLiteral("Kestrin.ini"), config + QStringLiteral("remote-tries"),
        state + QStringLiteral("kestrin.log"), state + QStringLiteral("kestrin.log.1")};
    for (const QString& f : files) ASSERT_EQ(fileMode(f), 0644) << f.toStdString();

    // Started to switch on without a screen and with no line chosen: it loads, says that Setup
    // is needed, and ends. (Under the sanitizers the sound library's plug-ins would report their
    // leaks in place of the exit status; the program's own code is leak-checked in-process.)
    QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    if (!asan.isEmpty()) asan += QLatin1Char(':');
    const Outcome o =
        run({QStringLiteral("--switch-on"), QStringLiteral("--home"), dir_.filePath("home")},
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
             {QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral("detect_leaks=0")}});
    EXPECT_EQ(o.code, 1) << o.err.toStdString();
    for (const QString& f : files) EXPECT_EQ(fileMode(f), 0600) << f.toStdString();
    QFile store(files[0]);
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("Secret=protected form of the code")) << "kept as it was";
}

}  // namespace
}  // namespace kestrin::test
