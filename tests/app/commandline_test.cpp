// The program as a command: help, version, refusals, and start-up without a display. Each case
// runs the built binary.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/ProgramFixture.h"
#include "app/StartUp.h"

namespace kestrin::test {
namespace {

// Runs the built binary through the fixture's run, with arguments and extra environment variables,
// and judges it by its exit code, its crash flag and its two output streams. Help and version
// answer on standard output with status 0; refusals and failed start-ups leave their message on
// standard error with status 1. Where a test is about something other than the display, it sets
// QT_QPA_PLATFORM=offscreen, because a display failure ends with status 1 too.
// DisplayNeedFollowsThePlatformAndTheSession runs no binary and calls displayNeed and
// displayEnvironment directly.
TEST_F(Program, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
    // KESTRIN_VERSION has to be a string literal so that it joins its neighbours at compile time.
    // The newline belongs to the match: if the version were 1.2, an output of 1.2.1 would not
    // pass.
    const QString version = QStringLiteral("Kestrin " KESTRIN_VERSION "\n");
    struct Case {
        const char* arg;
        QStringList expected;
    } cases[] = {
        {"--help", {"Usage:", "--home <DIR>", "--switch-on", "--messages", "--version"}},
        {"-h", {"Usage:", "--switch-on"}},
        {"--version", {version}},
        {"-v", {version}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const Outcome r = run({QString::fromLatin1(c.arg)});
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.code, 0);
        // No display is set up for these runs, so a complaint about a missing one would show here.
        EXPECT_EQ(r.err, QString());
        for (const QString& e : c.expected) EXPECT_TRUE(r.out.contains(e)) << r.out.toStdString();
    }
    EXPECT_FALSE(run({QStringLiteral("--help")}).out.contains(QStringLiteral("screenshot")))
        << "the picture-taking option is for the build, not for users";
}

TEST_F(Program, UnknownOptionsAndMissingValuesAreRefused) {
    // The first is an option the program does not know, the second a known one without its folder.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("--home")}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Without the offscreen platform a missing display could also give status 1 and a message,
        // and the test would pass for the wrong reason.
        const Outcome r =
            run(args, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_EQ(r.out, QString());
    }
}

TEST_F(Program, ADisplayThatCannotBeOpenedGivesOneClearMessageAndNoCrash) {
    // The first case holds only if the child process sees neither display variable, so the
    // session's own must not reach it.
    struct Case {
        QList<QPair<QString, QString>> env;
        const char* says;
    } cases[] = {
        {{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{{QStringLiteral("DISPLAY"), QStringLiteral(":4711")}},
         "cannot open the X display \":4711\""},
        {{{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland")},
          {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("kestrin-test-no-such-socket")}},
         "cannot open the Wayland display \"kestrin-test-no-such-socket\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Outcome r = run({QStringLiteral("--switch-on")}, c.env);
        // Qt aborts the process when no platform plugin can start, and that would count as a
        // crash. The program has to end by itself before it comes to that.
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("kestrin: cannot open the ")))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.says))) << r.err.toStdString();
        EXPECT_TRUE(
            r.err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen kestrin --switch-on")));
        // Two line ends are the whole allowance, so a further complaint from Qt or a plugin would
        // fail the count.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 2) << "one message: " << r.err.toStdString();
    }
}

TEST_F(Program, DisplayNeedFollowsThePlatformAndTheSession) {
    using N = DisplayNeed;
    // Empty strings stand for variables that are not set. A named platform outweighs the session:
    // xcb needs X11 even where only Wayland is offered. Text after a colon is an argument of the
    // platform, so offscreen:fontengine=freetype still needs no display, and a list such as
    // wayland;xcb names no single need.
    struct Case {
        const char* platform;
        const char* x11;
        const char* wayland;
        N need;
    } cases[] = {
        {"", "", "", N::Missing},
        {"", ":0", "", N::X11},
        {"", "", "wayland-0", N::Wayland},
        {"", ":0", "wayland-0", N::None},  // Qt picks one of the two
        {"xcb", "", "wayland-0", N::X11},
        {"wayland", ":0", "", N::Wayland},
        {"wayland-egl", ":0", "", N::Wayland},
        {"wayland;xcb", "", "", N::None},
        {"offscreen", "", "", N::None},
        {"offscreen:fontengine=freetype", "", "", N::None},
        {"vnc", "", "", N::None},
    };
    for (const Case& c : cases) {
        const DisplayEnvironment env{QString::fromLatin1(c.platform), QString::fromLatin1(c.x11),
                                     QString::fromLatin1(c.wayland)};
        EXPECT_EQ(displayNeed(env), c.need) << c.platform << "|" << c.x11 << "|" << c.wayland;
    }
    // The array has no closing null pointer, so the count of 4 passed below is its only bound and
    // must change with it.
    const char* argv[] = {"kestrin", "-platform", "minimal", "--switch-on"};
    EXPECT_EQ(displayEnvironment(4, argv).platform, QStringLiteral("minimal"));
}

// Without a screen, what a message box would say goes to standard error, and a switch-on that
// fails ends the program: nobody is there to choose Setup.
TEST_F(Program, HeadlessSwitchOnThatFailsSaysWhyOnceAndEndsWithStatusOne) {
    writeConfig(QStringLiteral("Kestrin.ini"), "[Settings]\nCard=No such line\n");
    // A line of a different name, on a port of its own so that nothing else is disturbed.
    const QByteArray port = QByteArray::number(freeUdpPort());
    // Port 0 names no particular port, so the line could not be given one of its own.
    ASSERT_NE(port, "0");
    writeConfig(QStringLiteral("lines.ini"),
                "[a]\nname=Some other line\nlisten=127.0.0.1:" + port + "\n");
    const Outcome r = run({QStringLiteral("--switch-on"), QStringLiteral("--home"),
                           dir_.filePath(QStringLiteral("home"))},
                          {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 1);
    // The whole stream is compared, not searched, so a repeated report or a stray warning fails
    // the test.
    EXPECT_EQ(r.err.toStdString(), "kestrin: Can not find selected device, choose Setup\n")
        << "nothing else is printed, with no tray and no notification service either";
    EXPECT_TRUE(QDir(dir_.filePath(QStringLiteral("home/Messages"))).exists());
}

TEST_F(Program, AProgramFolderThatCannotBeWrittenIsOneClearMessage) {
    // A plain file stands where a parent folder is needed. Creating a folder below it fails for
    // root as well, which removing write permission would not ensure.
    QFile blocker(dir_.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString home = dir_.filePath(QStringLiteral("a-file/home"));
    const Outcome r = run({QStringLiteral("--home"), home},
                          {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.code, 1);
    // The reason comes first and the folder follows on a line of its own, exactly as it was given
    // to --home.
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("kestrin: Kestrin cannot write to its folder\n") +
                                 home + QLatin1Char('\n')))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("kestrin: ")), 1);
}

}  // namespace
}  // namespace kestrin::test
