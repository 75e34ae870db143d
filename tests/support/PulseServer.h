#pragma once

// A private PulseAudio server with one null sink, for tests and benchmarks that need a real
// sound server: its own runtime folder and socket, so it neither meets nor disturbs the user's
// server, and the ALSA backend reaches it through ALSA's "pulse" device because PULSE_SERVER points
// at it. Runs as root too (in per-user mode, which PulseAudio only warns about).

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "support/Signal.h"
#include "support/SoundServer.h"

namespace kestrin::test {

class PulseServer final : public SoundServer {
  public:
    // Whether a PulseAudio server can be run at all; when not, tests skip with this reason.
    static std::optional<QString> missing() {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            return QStringLiteral("no pulseaudio binary is installed");
        return std::nullopt;
    }

    // Starts the server and waits until it answers; on failure error() says why.
    PulseServer() {
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        socket_ = dir_.filePath(QStringLiteral("native"));
        auto env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(var), dir_.path());
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")));
        server_.start(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("--system=no"),
             QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disable-shm=yes"),
             QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
             QStringLiteral("--log-target=stderr"),
             QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") +
                 socket_,
             QStringLiteral("--load=module-null-sink rate=48000 channels=2 sink_name=") +
                 QString::fromLatin1(kSink)});
        if (!server_.waitForStarted(5000)) {
            error_ = QStringLiteral("pulseaudio did not start: ") + server_.errorString();
            return;
        }
        const bool up = waitFor(
            [this] {
                return server_.state() != QProcess::Running || pactl({QStringLiteral("info")});
            },
            std::chrono::seconds(15));
        if (!up || server_.state() != QProcess::Running) {
            error_ = QStringLiteral("pulseaudio did not come up: ") + log();
            stop();
        }
    }
    ~PulseServer() override { stop(); }

    bool running() const override {
        return error_.isEmpty() && server_.state() == QProcess::Running;
    }
    const QString& error() const override { return error_; }
    QString address() const override { return QStringLiteral("unix:") + socket_; }
    QString log() const override {
        QFile f(dir_.filePath(QStringLiteral("server.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    void stop() override {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }

    QString folder() const override { return dir_.path(); }
    qint64 pid() const { return server_.processId(); }

  private:
    QTemporaryDir dir_;
    QString socket_;
    QProcess server_;
    QString error_;
};

// Points this process's PulseAudio clients (the ALSA "pulse" device) somewhere while it lives.
class PulseServerVariable {
  public:
    explicit PulseServerVariable(const QString& address) {
        if (const char* old = std::getenv("PULSE_SERVER")) old_ = QByteArray(old);
        qputenv("PULSE_SERVER", address.toLocal8Bit());
    }
    ~PulseServerVariable() {
        if (old_)
            qputenv("PULSE_SERVER", *old_);
        else
            qunsetenv("PULSE_SERVER");
    }
    PulseServerVariable(const PulseServerVariable&) = delete;
    PulseServerVariable& operator=(const PulseServerVariable&) = delete;

  private:
    std::optional<QByteArray> old_;
};

// Records the sink's monitor with parec at 48 kHz, independently of the code under test, and
// gives it as mono: the mean of the null sink's two channels. The server is not asked to mix down:
// PipeWire does that 3 dB louder than PulseAudio, which would measure the server, not the sound.
class MonitorRecorder {
  public:
    static constexpr int kRate = 48000;
    static constexpr int kFrameBytes = 4;  // two channels of 16 bits

    // `latencyMs` 0 asks for none, which leaves the sink at its default latency (a low one
    // asked of its monitor lowers the sink's own).
    explicit MonitorRecorder(const SoundServer& server, int latencyMs = 10)
        : file_(server.folder() + QStringLiteral("/monitor.raw")) {
        QFile::remove(file_);
        parec_.setStandardOutputFile(file_);
        QStringList args{QStringLiteral("--server=") + server.address(),
                         QStringLiteral("--device=") + server.monitor(),
                         QStringLiteral("--raw"),
                         QStringLiteral("--format=s16le"),
                         QStringLiteral("--rate=48000"),
                         QStringLiteral("--channels=2")};
        if (latencyMs > 0) args << QStringLiteral("--latency-msec=%1").arg(latencyMs);
        parec_.start(QStringLiteral("parec"), args);
        started_ = parec_.waitForStarted(5000) &&
                   waitFor([this] { return QFileInfo(file_).size() >= kFrameBytes * kRate / 20; },
                           std::chrono::seconds(5));
    }
    ~MonitorRecorder() {
        parec_.kill();
        parec_.waitForFinished(5000);
    }
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Whether parec runs and already delivers (silence, until something plays).
    bool started() const { return started_; }

    std::vector<int16_t> samples() const {
        QFile f(file_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        std::vector<int16_t> both(static_cast<size_t>(bytes.size()) / kFrameBytes * 2);
        std::memcpy(both.data(), bytes.constData(), both.size() * 2);
        std::vector<int16_t> out(both.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<int16_t>((both[2 * i] + both[2 * i + 1]) / 2);
        return out;
    }

    // Waits until the monitor has heard a sound louder than `threshold` that has been followed
    // by `quiet` of silence, and returns everything recorded.
    std::vector<int16_t> untilSoundEnds(int threshold, std::chrono::milliseconds quiet,
                                        std::chrono::milliseconds timeout) const {
        std::vector<int16_t> s;
        const auto quietSamples = static_cast<size_t>(quiet.count() * kRate / 1000);
        waitFor(
            [&] {
                s = samples();
                const Span span = loudSpan(s, threshold);
                return span.length() > 0 && s.size() >= span.end + quietSamples;
            },
            timeout);
        return s;
    }

  private:
    QString file_;
    QProcess parec_;
    bool started_ = false;
};

}  // namespace kestrin::test
