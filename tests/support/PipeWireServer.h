#pragma once

// A private PipeWire with its pulse-protocol server (pipewire-pulse) and one null sink: the sound
// server of today's desktops. Everything runs in the server's own folder: a session bus of its
// own (dbus-daemon), PipeWire, the WirePlumber session manager that links streams to the sink,
// and pipewire-pulse. WirePlumber is told to look for no devices, so the machine's sound cards,
// cameras and Bluetooth are never opened.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "support/Signal.h"
#include "support/SoundServer.h"

namespace kestrin::test {

class PipeWireServer final : public SoundServer {
  public:
    // Whether PipeWire can be run at all; when not, tests skip with this reason.
    static std::optional<QString> missing() {
        for (const char* program : {"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("no %1 binary is installed").arg(QLatin1String(program));
        return std::nullopt;
    }

    // Starts the parts in order, loads the null sink and waits until the session manager has
    // made it the default sink; on failure error() says why.
    PipeWireServer() {
        using namespace std::chrono_literals;
        if (!dir_.isValid()) {
            error_ = QStringLiteral("no temporary folder");
            return;
        }
        if (!writeSessionConfig()) {
            error_ = QStringLiteral("cannot write the session manager's configuration");
            return;
        }
        const QString bus = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
        auto env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR"})
            env.insert(QString::fromLatin1(var), dir_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir_.filePath(QStringLiteral("pulse")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        for (const char* var : {"PULSE_SERVER", "PIPEWIRE_REMOTE", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(var));

        if (!launch(env, QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--nopidfile"), QStringLiteral("--address=") + bus}) ||
            !waitFor([this] { return QFile::exists(dir_.filePath(QStringLiteral("bus"))); }, 10s) ||
            !launch(env, QStringLiteral("pipewire"), {}) ||
            !waitFor([this] { return QFile::exists(dir_.filePath(QStringLiteral("pipewire-0"))); },
                     10s) ||
            !launch(env, QStringLiteral("wireplumber"), {}) ||
            !launch(env, QStringLiteral("pipewire-pulse"), {})) {
            if (error_.isEmpty()) error_ = QStringLiteral("PipeWire did not come up: ") + log();
            stop();
            return;
        }
        const bool up =
            waitFor([this] { return !allRunning() || pactl({QStringLiteral("info")}); }, 15s);
        const bool loaded =
            up && allRunning() &&
            pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                   QStringLiteral("rate=48000"), QStringLiteral("channels=2"),
                   QStringLiteral("sink_name=") + kSink});
        // WirePlumber chooses the defaults a moment after the sink appears.
        const bool chosen =
            loaded && waitFor([this] { return !allRunning() || defaultsAreTheNullSink(); }, 15s);
        if (!chosen || !allRunning()) {
            error_ = QStringLiteral("PipeWire did not come up with its null sink: ") + log();
            stop();
        }
    }
    ~PipeWireServer() override { stop(); }

    bool running() const override { return error_.isEmpty() && allRunning(); }
    const QString& error() const override { return error_; }
    QString address() const override {
        return QStringLiteral("unix:") + dir_.filePath(QStringLiteral("pulse/native"));
    }
    QString folder() const override { return dir_.path(); }
    QString log() const override {
        QString all;
        for (const auto& part : parts_) {
            QFile f(logFile(part.program));
            if (f.open(QIODevice::ReadOnly))
                all +=
                    QStringLiteral("[%1] ").arg(part.program) + QString::fromLocal8Bit(f.readAll());
        }
        return all;
    }

    // The pulse server goes first, so that its clients see the connection break, then the
    // session manager, PipeWire and the bus.
    void stop() override {
        for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
            QProcess& p = *it->process;
            if (p.state() == QProcess::NotRunning) continue;
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    }

  private:
    struct Part {
        QString program;
        std::unique_ptr<QProcess> process;
    };

    // WirePlumber's own switches: no monitors of sound cards, cameras or Bluetooth.
    bool writeSessionConfig() {
        const QString base = dir_.filePath(QStringLiteral("config/wireplumber/"));
        const std::pair<const char*, const char*> files[] = {
            {"main.lua.d",
             "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\n"
             "libcamera_monitor.enabled = false\n"},
            {"bluetooth.lua.d", "bluez_monitor.enabled = false\n"}};
        for (const auto& [folder, text] : files) {
            const QString path = base + QLatin1String(folder);
            if (!QDir().mkpath(path)) return false;
            QFile f(path + QStringLiteral("/51-private-test.lua"));
            if (!f.open(QIODevice::WriteOnly) || f.write(text) < 0) return false;
        }
        return QDir().mkpath(dir_.filePath(QStringLiteral("state")));
    }

    QString logFile(const QString& program) const {
        return dir_.filePath(program + QStringLiteral(".log"));
    }

    bool launch(const QProcessEnvironment& env, const QString& program, const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir_.path());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(logFile(program));
        p->start(program, args);
        const bool started = p->waitForStarted(5000);
        parts_.push_back({program, std::move(p)});
        if (!started) error_ = program + QStringLiteral(" did not start");
        return started;
    }

    bool defaultsAreTheNullSink() const {
        QString sink, source;
        return pactl({QStringLiteral("get-default-sink")}, &sink) &&
               pactl({QStringLiteral("get-default-source")}, &source) &&
               sink.trimmed() == QLatin1String(kSink) && source.trimmed() == monitor();
    }

    bool allRunning() const {
        for (const auto& part : parts_)
            if (part.process->state() != QProcess::Running) return false;
        return !parts_.empty();
    }

    QTemporaryDir dir_;
    std::vector<Part> parts_;
    QString error_;
};

}  // namespace kestrin::test
