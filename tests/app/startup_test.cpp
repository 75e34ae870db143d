// Start-up: --switch-on as a click on On once the window has loaded, and the check of the
// program's folder.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>

#include "app/StartUp.h"
#include "support/MachineFixture.h"

namespace kestrin::test {
namespace {

class SwitchOnAtStart : public MachineFixture {};

TEST_F(SwitchOnAtStart, SwitchesOnOnceLoadedWithTheMessagesOfAClickOnOn) {
    struct Case {
        const char* card;
        bool on;
        QStringList boxes;
    } cases[] = {
        {"Line 1", true, {}},
        {"Line 9", false, {QStringLiteral("Can not find selected device, choose Setup")}},
        {"", false, {QStringLiteral("Can not find selected device, choose Setup")}},
    };
    useLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        boxes.clear();
        setSetting(QStringLiteral("Card"), QString::fromLatin1(c.card));
        frmMain& m = machine();
        const int registrations = line->registrations();
        std::optional<bool> reported;
        switchOnWhenLoaded(m, [&](bool on) { reported = on; });
        EXPECT_EQ(m.cmdOn->text(), QStringLiteral("&On")) << "waits for the event loop";
        settle();
        ASSERT_TRUE(reported.has_value());
        EXPECT_EQ(*reported, c.on);
        EXPECT_EQ(m.isOn(), c.on);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(line->registrations(), registrations + (c.on ? 1 : 0));
        EXPECT_EQ(m.cmdSetup->isEnabled(), !c.on);
        if (m.isOn()) m.cmdOn->click();
    }
}

TEST_F(SwitchOnAtStart, AMachineAlreadyOnIsLeftOn) {
    useLine();
    switchOn();
    switchOnWhenLoaded(machine());
    settle();
    EXPECT_TRUE(machine().isOn());
    EXPECT_EQ(line->registrations(), 1);
}

TEST(ProgramFolder, ProblemNamesTheFolderThatCannotBeWritten) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    QDir().mkpath(readOnly + QStringLiteral("/Messages"));
    QFile::setPermissions(readOnly + QStringLiteral("/Messages"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    struct Case {
        QString folder;
        std::optional<QString> named;  // the folder the message names, none when all is well
    } cases[] = {
        {dir.filePath(QStringLiteral("fresh/home")), std::nullopt},
        {dir.path(), std::nullopt},
        {dir.filePath(QStringLiteral("file/home")), dir.filePath(QStringLiteral("file/home"))},
        {readOnly, readOnly + QStringLiteral("/Messages")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        if (c.folder == readOnly && geteuid() == 0) continue;  // root writes anywhere
        const std::optional<QString> problem = programFolderProblem(c.folder);
        ASSERT_EQ(problem.has_value(), c.named.has_value()) << problem.value_or("").toStdString();
        if (problem) {
            EXPECT_TRUE(problem->contains(QLatin1Char('\n') + *c.named + QLatin1Char('\n')))
                << problem->toStdString();
            EXPECT_TRUE(problem->contains(QStringLiteral("--home")));
        } else {
            EXPECT_TRUE(QDir(c.folder + QStringLiteral("/Messages")).exists());
            EXPECT_EQ(QDir(c.folder).entryList({QStringLiteral(".write-test*")},
                                               QDir::Files | QDir::Hidden),
                      QStringList())
                << "the write test leaves nothing behind";
        }
    }
}

}  // namespace
}  // namespace kestrin::test
