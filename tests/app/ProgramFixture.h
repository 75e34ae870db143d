/*
 * Gives tests a way to start the built program as a separate process and look at its exit code and
 * output. Each test object owns a temporary folder, and the constructor points the XDG variables
 * into it, so runs within one test share files while different tests do not. run() builds on
 * start() and waits for the end; start() alone leaves the process to the test. Settings for the
 * program have to be written with writeConfig() before it is started.
 */
#pragma once

// The built program run as a command, in a clean environment of its own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace kestrin::test {

// A UDP port on the loopback that nothing uses at the moment, or 0.
inline int freeUdpPort() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    // The port stays zero from the initializer, so bind() lets the kernel pick one and
    // getsockname() tells which.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    // Closing gives the port back, so that the program under test can bind it.
    if (s >= 0) close(s);
    return port;
}

struct Outcome {
    int code = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// A clean environment for the program: its own folders, no display, no session bus.
class Program : public ::testing::Test {
  protected:
    Program() {
        env_ = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KESTRIN_HOME",
                              "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE"})
            env_.remove(QString::fromLatin1(v));
        // The tests compare the English texts, whatever language the machine running them speaks.
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            env_.remove(QString::fromLatin1(v));
        env_.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env_.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env_.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        env_.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("state")));
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // The XDG rules want the runtime folder open to its owner alone.
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }

    // The program started and left running.
    std::unique_ptr<QProcess> start(const QStringList& args,
                                    const QList<QPair<QString, QString>>& extra = {}) {
        // Works on a copy, so `extra` holds for this start only; inserted last, it overrides the
        // fixture's own values.
        QProcessEnvironment env = env_;
        for (const auto& [k, v] : extra) env.insert(k, v);
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(KESTRIN_BINARY), args);
        EXPECT_TRUE(p->waitForStarted());
        // The caller owns the process: destroying the QProcess kills the program if it still runs.
        return p;
    }

    Outcome run(const QStringList& args, const QList<QPair<QString, QString>>& extra = {}) {
        const std::unique_ptr<QProcess> started = start(args, extra);
        QProcess& p = *started;
        if (!p.waitForFinished(60000)) {
            p.kill();
            // Waits for the killed process to be gone before its status and output are read. The
            // outcome then shows as crashed, besides the recorded failure.
            p.waitForFinished();
            ADD_FAILURE() << "kestrin " << args.join(' ').toStdString() << " did not end";
        }
        return {p.exitCode(), p.exitStatus() == QProcess::CrashExit,
                QString::fromLocal8Bit(p.readAllStandardOutput()),
                QString::fromLocal8Bit(p.readAllStandardError())};
    }

    // Replaces a file of the same name. The folder lies under the XDG_CONFIG_HOME set above, and
    // leaving the function closes the file, so a program started afterwards reads the whole text.
    // A failed ASSERT ends only this helper, not the test calling it.
    void writeConfig(const QString& name, const QByteArray& text) {
        const QString folder = dir_.filePath(QStringLiteral("config/Kestrin"));
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Removed with its contents when the test object goes.
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

}  // namespace kestrin::test
