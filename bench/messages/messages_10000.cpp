// With 10,000 messages waiting: how long the count refresh takes after one message comes or
// goes (target: under 5 ms per change), with and without the Messages window open, and how long
// the Messages window takes to open and show its list (target: under 300 ms).
//
// Usage: bench_messages_10000 [messages] [changes]   (defaults 10000 and 200)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MessagesWindow.h"
#include "app/frmMain.h"
#include "messages/MessageStore.h"
#include "platform/desktop/Desktop.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/virtual/VirtualBackend.h"
#include "platform/telephony/LegacyLine.h"
#include "platform/telephony/TelephonyService.h"

namespace {

void put(QByteArray& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A tenth of a second of 8000 Hz mono 16-bit sound.
QByteArray shortWav() {
    const uint32_t samples = 800;
    QByteArray b("RIFF");
    put(b, 36 + samples * 2, 4);
    b.append("WAVEfmt ");
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, 1, 2);
    put(b, 8000, 4);
    put(b, 16000, 4);
    put(b, 2, 2);
    put(b, 16, 2);
    b.append("data");
    put(b, samples * 2, 4);
    b.append(QByteArray(static_cast<int>(samples * 2), '\x10'));
    return b;
}

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) std::abort();
}

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* what) {
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        std::printf("%-52s median %8.3f ms   max %8.3f ms   (%zu runs)\n", what, median,
                    values.back(), values.size());
    }
};

// Messages arrive (written under a hidden name, renamed into place, as the machine writes them)
// and go (deleted), each followed by the count refresh; only the refresh is timed.
void changes(kestrin::frmMain& machine, const QString& folder, int n, const QByteArray& wav,
             const char* label) {
    Figures added, removed, oldest;
    QStringList old = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (int i = 0; i < n; ++i) {
        const QString hidden = folder + QStringLiteral("/.new.wav");
        const QString name =
            folder + QStringLiteral("/22-12-2026 12-00-%1,Bench,%2.wav").arg(i).arg(i);
        write(hidden, wav);
        QFile::rename(hidden, name);
        QElapsedTimer t;
        t.start();
        machine.ShowMessageCount();
        added.add(ms(t.nsecsElapsed()));
        QFile::remove(name);
        t.restart();
        machine.ShowMessageCount();
        removed.add(ms(t.nsecsElapsed()));
        // One of the messages that were there from the start, as a playback deletes them.
        QFile::remove(folder + QLatin1Char('/') + old.takeFirst());
        t.restart();
        machine.ShowMessageCount();
        oldest.add(ms(t.nsecsElapsed()));
    }
    std::printf("%s\n", label);
    added.print("  count refresh after a message arrived");
    removed.print("  count refresh after that message was deleted");
    oldest.print("  count refresh after an old message was deleted");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    QTemporaryDir home, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::desktop::setProgramFolder(home.path());
    const QString folder = home.path() + QStringLiteral("/Messages");
    QDir().mkpath(folder);
    const QByteArray wav = shortWav();
    for (int i = 0; i < count; ++i)
        write(folder + QStringLiteral("/%1-12-2026 10-%2-%3,Caller %4,555%4.wav")
                           .arg(1 + i % 28)
                           .arg(i / 60 % 60)
                           .arg(i % 60)
                           .arg(i),
              wav);

    platform::sound::SoundService sound;
    sound.addBackend(std::make_shared<platform::sound::VirtualBackend>());
    platform::telephony::TelephonyService telephony;
    platform::telephony::setLegacyLineService(&telephony);
    {
        QElapsedTimer t;
        t.start();
        kestrin::frmMain machine({telephony, sound});
        std::printf("%d messages: main window loaded (store read) in %.1f ms\n", count,
                    ms(t.nsecsElapsed()));
        changes(machine, folder, n, wav, "Messages window closed:");

        Figures open;
        for (int run = 0; run < 7; ++run) {
            t.restart();
            auto* w = new kestrin::MessagesWindow(machine);
            w->open();
            QCoreApplication::processEvents();
            (void)w->lstMessages->grab();  // the list painted once
            open.add(ms(t.nsecsElapsed()));
            if (run < 6) delete w;
        }
        open.print("Messages window made, opened and painted");
        changes(machine, folder, n, wav, "Messages window open:");
    }
    platform::telephony::setLegacyLineService(nullptr);
    return 0;
}
