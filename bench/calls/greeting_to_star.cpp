// How long after the greeting's last sample the caller hears the "*" beep, on the virtual sound
// devices and the simulated line: over many calls whose greetings end at every phase of the
// 50 ms timer. The beep must follow within one timer interval.
//
// Usage: bench_greeting_to_star [calls]   (default 500)

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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

namespace {

using namespace std::chrono_literals;

// Low byte first, as RIFF fields and PCM samples are stored: put(b, 8000, 4) appends 40 1F 00 00.
// With two bytes the upper half of v is dropped.
void put(QByteArray& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit 8000 Hz WAV file of `samples` samples of a quiet square wave.
void writeGreeting(const QString& path, size_t samples) {
    QByteArray b("RIFF");
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then two per sample. 8000 samples give 16036.
    put(b, static_cast<uint32_t>(36 + samples * 2), 4);
    b.append("WAVEfmt ");
    put(b, 16, 4);
    put(b, 1, 2);
    put(b, 1, 2);
    put(b, 8000, 4);
    put(b, 16000, 4);
    put(b, 2, 2);
    put(b, 16, 2);
    b.append("data");
    put(b, static_cast<uint32_t>(samples * 2), 4);
    // The sign flips every 10 samples, so a period is 20 samples, or 400 Hz. As 16-bit values the
    // two levels are 2048 and -2048.
    for (size_t i = 0; i < samples; ++i) put(b, (i / 10) % 2 ? 0x0800 : 0xF800, 2);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) std::abort();
    f.write(b);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plug-in when the QApplication is constructed, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    // Text that is no number reads as 0 and is raised to 1, so latencies is never empty when the
    // median is taken.
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    QTemporaryDir home, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::desktop::setProgramFolder(home.path());
    int boxes = 0;
    platform::desktop::setMsgBoxHook([&](const QString& text) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });

    platform::VirtualClock clock;
    auto audio = std::make_shared<platform::sound::VirtualBackend>();
    platform::sound::SoundService sound;
    sound.addBackend(audio);
    auto sim = std::make_shared<platform::telephony::SimProvider>(audio.get());
    platform::telephony::TelephonyService telephony;
    telephony.addProvider(sim);
    // The service is a local of main, so the pointer is cleared again before telephony goes out of
    // scope.
    platform::telephony::setLegacyLineService(&telephony);

    platform::telephony::SimLineConfig lineConfig;
    lineConfig.name = QStringLiteral("Line 1");
    lineConfig.waveIn = 1;
    lineConfig.waveOut = 1;
    auto line = sim->addLine(lineConfig);
    auto save = [](const char* key, const QString& value) {
        platform::desktop::SaveSetting(QStringLiteral("Kestrin"), QStringLiteral("Settings"),
                                       QString::fromLatin1(key), value);
    };
    // Card repeats the name of the line added above, and both settings are stored before the form
    // is made.
    save("Card", lineConfig.name);
    save("MaxMessage", QStringLiteral("1"));

    std::vector<long long> latencies;
    {
        kestrin::frmMain machine({telephony, sound});
        machine.cmdOn->click();
        clock.settle();
        // Exit code 2 means that nothing could be measured; 1 is kept for a beep that came too
        // late.
        if (!machine.isOn()) return 2;

        for (int i = 0; i < calls; ++i) {
            // Greetings of 1000..1049 ms in 1 ms steps end at every phase of the timer.
            const size_t samples = 8000 + static_cast<size_t>(i % 50) * 8;
            writeGreeting(machine.strGreetFile, samples);
            auto call = line->offerCall();
            clock.settle();
            for (int r = 0; r < 5; ++r) {
                line->ring();
                clock.settle();
            }
            long long lastSample = -1, star = -1;
            for (int step = 0; step < 1000 && star < 0; ++step) {
                clock.advance(platform::VirtualClock::step);
                const long long now = clock.now().count();
                // Both times are read after the same clock step, so a latency is exact only to one
                // step. A beep seen before the whole greeting was heard ends the loop with
                // lastSample still -1, and the run fails.
                if (lastSample < 0 && call->heard().size() >= samples) lastSample = now;
                if (!call->generatedDigits().isEmpty()) star = now;
            }
            if (lastSample < 0 || star < 0) {
                std::fprintf(stderr, "call %d: the greeting or the beep never came\n", i);
                return 2;
            }
            latencies.push_back(star - lastSample);
            call->hangUp();
            clock.advance(100ms);
            // Whatever the call recorded is deleted, so that messages don't pile up from call to
            // call.
            for (const QString& f : QDir(machine.messagesFolder()).entryList(QDir::Files))
                QFile::remove(QDir(machine.messagesFolder()).filePath(f));
        }
        machine.cmdOn->click();
    }
    platform::telephony::setLegacyLineService(nullptr);
    platform::desktop::setMsgBoxHook(nullptr);

    std::sort(latencies.begin(), latencies.end());
    // For an even number of calls this is the upper of the two middle values: index 250 of 500.
    const long long median = latencies[latencies.size() / 2];
    const long long max = latencies.back();
    std::printf(
        "greeting's last sample -> \"*\": median %lld ms, max %lld ms, min %lld ms over %d "
        "calls (virtual clock, %lld ms steps, 50 ms timer)\n",
        median, max, latencies.front(), calls,
        static_cast<long long>(platform::VirtualClock::step.count()));
    if (boxes) std::printf("%d message boxes were shown\n", boxes);
    // The slowest call decides, not the median, and exactly 50 ms still passes.
    return max <= 50 ? 0 : 1;
}
