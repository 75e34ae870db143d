// A 1200-second greeting, the longest recording the machine makes, on the virtual clock: how
// much the resident memory of the process grows while it records and saves (target: under
// 1 MB, as the samples stream through tmp.tmp and never sit in memory whole), and how long
// SaveWaveFile takes to turn the 19.2 MB of raw samples into Greet.wav.
//
// Usage: bench_record_1200s [seconds]   (default 1200)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/frmMain.h"
#include "platform/VirtualClock.h"
#include "platform/desktop/Desktop.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/virtual/VirtualBackend.h"
#include "platform/telephony/TelephonyService.h"

namespace {

using namespace std::chrono_literals;

// VmRSS of this process in kB.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1200;

    QTemporaryDir home, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::desktop::setProgramFolder(home.path());
    platform::desktop::setMsgBoxHook(
        [](const QString& text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); });

    platform::VirtualClock clock;
    auto audio = std::make_shared<platform::sound::VirtualBackend>();
    platform::sound::SoundService sound;
    sound.addBackend(audio);
    platform::telephony::TelephonyService telephony;
    audio->defaultIn()->setTone(440, 8000);

    kestrin::frmMain m(kestrin::frmMain::Services{telephony, sound});
    // A short greeting first, so that everything a recording allocates once is in place.
    m.m_len = 2;
    m.RecordFile();
    clock.advance(2s);

    const long before = residentKb();
    long peak = before;
    m.m_len = static_cast<int16_t>(seconds + 1);  // the save below ends it, not the limit
    m.RecordFile();
    for (int s = 0; s < seconds; s += 10) {
        clock.advance(10s);
        peak = std::max(peak, residentKb());
    }
    const qint64 raw = QFileInfo(m.stream.tempFilePath()).size();

    m.stream.dsCaptureBuffer->Stop();
    QElapsedTimer timer;
    timer.start();
    m.stream.SaveWaveFile(m.strGreetFile);
    const double saveMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    peak = std::max(peak, residentKb());
    m.stream.ReleaseCapture();
    m.stream.dsCapture.reset();
    m.stream.dsCaptureBuffer.reset();

    const qint64 wav = QFileInfo(m.strGreetFile).size();
    std::printf("recorded %d s: tmp.tmp %lld bytes, Greet.wav %lld bytes\n", seconds,
                static_cast<long long>(raw), static_cast<long long>(wav));
    std::printf("resident memory: %ld kB before, %ld kB at most, growth %ld kB (target < 1024)\n",
                before, peak, peak - before);
    std::printf("SaveWaveFile: %.1f ms\n", saveMs);
    const bool ok = wav == raw + 44 && raw == qint64{seconds} * 16000 && peak - before < 1024;
    return ok ? 0 : 1;
}
