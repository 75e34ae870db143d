// Remote playback that speaks, on the virtual sound devices and the simulated line: how long
// after the code is accepted the caller hears the first announced sound (real time), with the
// count made while the code was keyed and with the whole code keyed at once, and the CPU time of
// a whole remote session of three one-second messages with announcements and without.
//
// Usage: bench_remote_speech [sessions]   (default 15)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/frmMain.h"
#include "platform/VirtualClock.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/virtual/VirtualBackend.h"
#include "platform/telephony/LegacyLine.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/sim/SimProvider.h"
#include "speech/Speech.h"

namespace {

using namespace std::chrono_literals;

void put(QByteArray& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One second of an 8000 Hz mono 16-bit square wave.
void writeMessage(const QString& path) {
    const uint32_t samples = 8000;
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
    for (uint32_t i = 0; i < samples; ++i) put(b, (i / 10) % 2 ? 0x0800 : 0xF800, 2);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) std::abort();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    const int sessions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir home, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::desktop::setProgramFolder(home.path());
    platform::desktop::setMsgBoxHook(
        [](const QString& text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); });

    platform::VirtualClock clock;
    auto audio = std::make_shared<platform::sound::VirtualBackend>();
    platform::sound::SoundService sound;
    sound.addBackend(audio);
    auto sim = std::make_shared<platform::telephony::SimProvider>(audio.get());
    platform::telephony::TelephonyService telephony;
    telephony.addProvider(sim);
    platform::telephony::setLegacyLineService(&telephony);
    speech::Speech speech;

    platform::telephony::SimLineConfig lineConfig;
    lineConfig.name = QStringLiteral("Line 1");
    lineConfig.waveIn = 1;
    lineConfig.waveOut = 1;
    auto line = sim->addLine(lineConfig);
    auto save = [](const QString& group, const char* key, const QString& value) {
        platform::desktop::SaveSetting(QStringLiteral("Kestrin"), group, QString::fromLatin1(key),
                                       value);
    };
    save(QStringLiteral("Settings"), "Card", lineConfig.name);
    save(QStringLiteral("Settings"), "Secret", QStringLiteral("77"));

    std::vector<double> prepared, atOnce, cpuOn, cpuOff;
    {
        kestrin::frmMain machine({telephony, sound, &speech});
        int run = 0;
        // One remote session: the code keyed (with a pause between its digits, or at once), the
        // time to the first sound that follows, then the session played to its hang-up.
        auto session = [&](bool announce, bool pause, std::vector<double>* firstSound,
                           std::vector<double>* cpu) {
            save(QStringLiteral("Additions"), "Announce",
                 announce ? QStringLiteral("1") : QStringLiteral("0"));
            machine.cmdOn->click();
            clock.settle();
            if (!machine.isOn()) std::exit(2);
            ++run;
            for (int i = 0; i < 3; ++i)
                writeMessage(
                    QDir(machine.messagesFolder())
                        .filePath(QStringLiteral("t%1,Caller %2,555%2.wav").arg(i).arg(run)));
            auto call = line->offerCall();
            clock.settle();
            for (int r = 0; r < 5; ++r) {
                line->ring();
                clock.settle();
            }
            clock.advance(50ms);
            const double cpuStart = cpuMs();
            if (pause) {
                call->key(QStringLiteral("7"));
                clock.settle();
                QThread::msleep(300);  // a caller keys the next digit some time later
            }
            const int starts = line->waveOutDevice()->starts();
            QElapsedTimer t;
            t.start();
            call->key(pause ? QStringLiteral("7") : QStringLiteral("77"));
            clock.settle();
            while (line->waveOutDevice()->starts() == starts && t.elapsed() < 5000)
                clock.advance(platform::VirtualClock::step);
            if (firstSound) firstSound->push_back(double(t.nsecsElapsed()) / 1e6);
            for (int step = 0; step < 20000 && !call->disconnectCode(); ++step)
                clock.advance(platform::VirtualClock::step);
            if (cpu) cpu->push_back(cpuMs() - cpuStart);
            if (!call->disconnectCode()) std::fprintf(stderr, "session %d never hung up\n", run);
            machine.cmdOn->click();
            clock.settle();
        };
        session(true, true, nullptr, nullptr);  // the library starts once
        for (int i = 0; i < sessions; ++i) {
            session(true, true, &prepared, &cpuOn);
            session(true, false, &atOnce, nullptr);
            session(false, true, nullptr, &cpuOff);
        }
    }
    platform::telephony::setLegacyLineService(nullptr);
    platform::desktop::setMsgBoxHook(nullptr);

    std::printf("code accepted -> first announced sound starts (real time, median of %d):\n",
                sessions);
    std::printf("  count made while the code was keyed   %8.2f ms\n", median(prepared));
    std::printf("  whole code keyed at once              %8.2f ms\n", median(atOnce));
    std::printf("CPU time of a remote session of three 1 s messages (virtual clock, median):\n");
    std::printf("  announcements on                      %8.2f ms\n", median(cpuOn));
    std::printf("  announcements off (silent, as before) %8.2f ms\n", median(cpuOff));
    return 0;
}
