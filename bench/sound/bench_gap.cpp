// The silence between two messages played on the PC one after the other, as the machine plays
// them: the second starts once the first one's status, polled every 50 ms as the machine's timer
// does, says it has ended. On a private PulseAudio server and a private PipeWire server
// (pipewire-pulse), each with a null sink at its default latency, beside two paplays run back to
// back. Each figure is the median of N pairs.
//
// Two measures. "Heard" is the silence on the null sink's monitor. That is what a listener hears
// on PipeWire, but not on PulseAudio: its null sink mixes up to two seconds ahead and sends that
// to the monitor at once, so when a new sound makes the server rewrite the sink's buffer, the
// monitor keeps what it already got and never receives the part mixed anew (a 0.8 s sound shows
// there as 0.5 s, or not at all). "Start to start" is the time from one start to the next, less
// the sound's length: the silence heard where each sound is heard as soon as it starts, which
// both servers do here (PulseAudio rewrites the sink's whole buffer for a stream that asks for
// its default latency, as the machine's and paplay's do). On PulseAudio it is the measure.
// Usage: bench_gap [N]   (N defaults to 7)

#include <sndfile.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/pulse/PulseBackend.h"
#include "support/PipeWireServer.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

using namespace kestrin::test;
using namespace platform::sound;
using namespace std::chrono_literals;

namespace {

constexpr int kLoud = 2000;
constexpr double kLength = 0.8;  // seconds, each message

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void writeTone(const QString& path, double seconds) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    const auto s = tone(1000, 8000, 1, seconds, 10000);
    sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
}

// The longest quiet stretch between the first loud sample and the last, in seconds: the gap
// between two tones (a tone's own zero crossings last a sample or two).
double gap(const std::vector<int16_t>& s) {
    const Span span = loudSpan(s, kLoud);
    size_t longest = 0, run = 0;
    for (size_t i = span.begin; i < span.end; ++i) {
        run = std::abs(int(s[i])) > kLoud ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return double(longest) / MonitorRecorder::kRate;
}

struct Pair {
    double heard = -1;         // the silence on the monitor
    double startToStart = -1;  // from one start to the next, less the length
};

// Two plays the machine's way.
Pair machinePair(const SoundServer& server, DirectX8& dx, const QString& guid,
                 const QString& file) {
    MonitorRecorder rec(server, 0);
    if (!rec.started()) return {};
    std::chrono::steady_clock::time_point starts[2];
    for (int i = 0; i < 2; ++i) {
        DSBUFFERDESC desc;
        auto buffer = dx.DirectSoundCreate(guid)->CreateSoundBufferFromFile(file, desc);
        starts[i] = std::chrono::steady_clock::now();
        buffer->Play(0);
        waitFor([&] { return (buffer->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 20s,
                [] {
                    QCoreApplication::processEvents();
                    std::this_thread::sleep_for(50ms);
                });
    }
    return {gap(rec.untilSoundEnds(kLoud, 300ms, 20s)),
            std::chrono::duration<double>(starts[1] - starts[0]).count() - kLength};
}

Pair paplayPair(const SoundServer& server, const QString& file) {
    MonitorRecorder rec(server, 0);
    if (!rec.started()) return {};
    std::chrono::steady_clock::time_point starts[2];
    for (int i = 0; i < 2; ++i) {
        QProcess p;
        starts[i] = std::chrono::steady_clock::now();
        p.start(QStringLiteral("paplay"),
                {QStringLiteral("--server=") + server.address(),
                 QStringLiteral("--device=") + QLatin1String(SoundServer::kSink), file});
        p.waitForFinished(20000);
    }
    return {gap(rec.untilSoundEnds(kLoud, 300ms, 20s)),
            std::chrono::duration<double>(starts[1] - starts[0]).count() - kLength};
}

void measure(const char* name, SoundServer& server, const QString& file, int n, bool monitorHears) {
    if (!server.running()) {
        std::printf("  %-22s not measured: %s\n", name, qPrintable(server.error()));
        return;
    }
    PulseServerVariable variable(server.address());
    // Keeps the null sink at a sound card's pace, asking for no latency of its own.
    MonitorRecorder pace(server, 0);
    QString why;
    auto pulse = makePulseBackend(5s, &why);
    if (!pulse) {
        std::printf("  %-22s not measured: %s\n", name, qPrintable(why));
        return;
    }
    SoundService service;
    service.addBackend(pulse);
    DirectX8 dx(service);
    const QString guid = stableGuid(QStringLiteral("pulse/out/") + SoundServer::kSink);
    std::vector<double> machineHeard, machineStarts, paplayHeard, paplayStarts;
    for (int i = 0; i < n; ++i) {
        const Pair machine = machinePair(server, dx, guid, file);
        const Pair paplay = paplayPair(server, file);
        machineHeard.push_back(machine.heard);
        machineStarts.push_back(machine.startToStart);
        paplayHeard.push_back(paplay.heard);
        paplayStarts.push_back(paplay.startToStart);
    }
    if (monitorHears)
        std::printf("  %-11s heard:          Kestrin %.3f s, two paplays %.3f s\n", name,
                    median(machineHeard), median(paplayHeard));
    else
        std::printf("  %-11s heard:          not measured, the monitor misses rewritten sound\n",
                    name);
    std::printf("  %-11s start to start: Kestrin %.3f s, two paplays %.3f s\n", "",
                median(machineStarts), median(paplayStarts));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("message.wav"));
    writeTone(file, kLength);
    std::printf("silence between two %.1f s messages (median of %d pairs)\n", kLength, n);
    if (auto why = PulseServer::missing()) {
        std::printf("  PulseAudio             skipped, %s\n", qPrintable(*why));
    } else {
        PulseServer server;
        measure("PulseAudio", server, file, n, false);
    }
    if (auto why = PipeWireServer::missing()) {
        std::printf("  PipeWire               skipped, %s\n", qPrintable(*why));
    } else {
        PipeWireServer server;
        measure("PipeWire", server, file, n, true);
    }
    return 0;
}
