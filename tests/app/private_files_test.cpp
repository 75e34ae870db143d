// The files that hold the remote code's protected form, the failed remote tries and the log of
// the calls are the owner's only, however open the umask, and stay so when they are rewritten.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "app/Log.h"
#include "app/Settings.h"
#include "messages/RemoteLockout.h"
#include "platform/desktop/Settings.h"
#include "support/MachineFixture.h"
#include "support/Umask.h"

namespace kestrin::test {
namespace {

Q_LOGGING_CATEGORY(lcTest, "kestrin.test", QtInfoMsg)

ino_t inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

class PrivateFiles : public MachineFixture {
  protected:
    ~PrivateFiles() override { qInstallMessageHandler(nullptr); }
    QString store() const { return config_.path() + QStringLiteral("/Kestrin/Kestrin.ini"); }
};

TEST_F(PrivateFiles, SettingsLockoutAndLogAreTheOwnersOnlyAfterEverySave) {
    const ScopedUmask open(022);
    frmMain& m = machine();
    m.remoteTries.recordFailure(QDateTime::currentDateTimeUtc());
    QTemporaryDir logs;
    installLog(logs.path(), 200);
    qCInfo(lcTest) << "a call from 555";
    settings::write(settings::Secret, QStringLiteral("protected form of the code"));
    EXPECT_EQ(fileMode(store()), 0600);
    EXPECT_EQ(fileMode(m.remoteTries.path()), 0600);
    EXPECT_EQ(fileMode(logs.filePath(QStringLiteral("kestrin.log"))), 0600);

    // Each is written anew beside the old one and renamed over it, or moved aside when full: the
    // file in place is another one, and still the owner's only.
    const ino_t before = inode(store());
    settings::write(settings::MaxMessage, QStringLiteral("90"));
    EXPECT_NE(inode(store()), before) << "the store was not replaced: the case proves nothing";
    EXPECT_EQ(fileMode(store()), 0600);
    settings::remove(settings::Secret);
    EXPECT_EQ(fileMode(store()), 0600);
    m.remoteTries.recordFailure(QDateTime::currentDateTimeUtc());
    m.remoteTries.reset();
    EXPECT_EQ(fileMode(m.remoteTries.path()), 0600);
    for (int i = 0; i < 10; ++i) qCInfo(lcTest) << "a line of about forty bytes" << i;
    ASSERT_TRUE(QFile::exists(logs.filePath(QStringLiteral("kestrin.log.1"))));
    EXPECT_EQ(fileMode(logs.filePath(QStringLiteral("kestrin.log"))), 0600);
    EXPECT_EQ(fileMode(logs.filePath(QStringLiteral("kestrin.log.1"))), 0600);
}

}  // namespace
}  // namespace kestrin::test
