#pragma once

// What the sound tests need of a private sound server that speaks the pulse protocol (PulseAudio,
// or PipeWire with pipewire-pulse): one null sink named kSink, a socket in the server's own
// folder, and pactl to ask the server what it has.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestrin::test {

class SoundServer {
  public:
    static constexpr const char* kSink = "kestrin_null";

    virtual ~SoundServer() = default;

    virtual bool running() const = 0;
    virtual const QString& error() const = 0;
    // The pulse-protocol address clients use, e.g. "unix:/tmp/x/native".
    virtual QString address() const = 0;
    // The server's own folder, for files a test keeps beside it.
    virtual QString folder() const = 0;
    // What the server wrote, for a failure's message.
    virtual QString log() const = 0;
    // Stops the server; its clients see the connection break.
    virtual void stop() = 0;

    QString monitor() const { return QString::fromLatin1(kSink) + QStringLiteral(".monitor"); }

    // Runs pactl against this server; returns whether it succeeded, its output in `out`.
    bool pactl(const QStringList& args, QString* out = nullptr) const {
        QProcess p;
        p.start(QStringLiteral("pactl"),
                QStringList{QStringLiteral("--server=") + address()} + args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(1000);
            return false;
        }
        if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // How many playback streams the server has now, or -1 when it does not say.
    int sinkInputs() const {
        QString out;
        if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")},
                   &out))
            return -1;
        return static_cast<int>(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

  protected:
    SoundServer() = default;
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;
};

}  // namespace kestrin::test
