// The PC's sound, measured: the sound-server backend (libpulse) and the ALSA fallback
// (through ALSA's PulseAudio plug-in) side by side in one run, paplay as the reference, all
// against a private PulseAudio server with a null sink.
//  - switch-on: resident memory and ALSA plug-in libraries mapped once the PC's sound has been
//    chosen and its devices looked up, with a server running;
//  - first sample at the sink after Play, from the sink's monitor;
//  - CPU for playing an 8 kHz mono message, this process (or paplay) and the server together;
//  - reliability: N plays of each test file and N recordings while CPU-bound processes run
//    beside them (stress-ng --cpu 8, when installed): early ends (the status said "stopped"
//    before the sink had played the end) and cut sounds (heard or recorded more than 20 ms short).
// Usage: bench_sound [N]   (N defaults to 50)

#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/sound/AlsaModule.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/pulse/PcSound.h"
#include "platform/sound/pulse/PulseBackend.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

using namespace kestrin::test;
using namespace platform::sound;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLoud = 3000;

double seconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double cpuSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u);
}
double cpuChildren() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds(u);
}
double cpuOf(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
    // After the ")": state is field 1, utime 12, stime 13.
    return (fields.value(12).toDouble() + fields.value(13).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}
long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}
int mapped(const char* what) {
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    QStringList libs;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.contains(what)) {
            const QString path = QString::fromLatin1(line.mid(line.indexOf('/')));
            if (!libs.contains(path)) libs << path;
        }
    return int(libs.size());
}
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
void pump(std::chrono::milliseconds d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
}
void processEvents() {
    QCoreApplication::processEvents();
}

void writeWav(const QString& path, int rate, int channels, int format, double length, double hz) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    const auto s = tone(hz, rate, channels, length, 10000);
    sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size()) / channels);
    sf_close(f);
}

struct File {
    const char* name;
    QString path;
    double seconds;
};

// A sound counts as cut when it is heard more than 20 ms shorter than it is. The null sink's
// monitor itself misses up to about 10 ms at the start of any stream (what the sink had rendered
// ahead when the stream arrived: paplay shows the same), which a sound card would play.
constexpr double kCut = 0.020;

struct Tally {
    int runs = 0;
    int earlyEnds = 0;
    int withLoss = 0;
    double worst = 0;  // the largest shortfall, seconds
    void heard(double length, double sent) {
        ++runs;
        worst = std::max(worst, sent - length);
        if (length < sent - kCut) ++withLoss;
    }
};

// One play the machine's way (DirectX8, the status polled), heard on the sink's monitor.
void playOnce(PulseServer& server, DirectX8& dx, const QString& guid, const File& file, Tally& t,
              std::vector<double>* firstSample) {
    MonitorRecorder rec(server);
    if (!rec.started()) return;
    DSBUFFERDESC desc;
    auto buffer = dx.DirectSoundCreate(guid)->CreateSoundBufferFromFile(file.path, desc);
    const auto played = Clock::now();
    buffer->Play(0);
    if (firstSample) {
        // The moment the monitor has delivered the first loud sample: the sink's latency plus
        // the monitor's own, so an upper bound of the time to the sink.
        waitFor([&] { return loudSpan(rec.samples(), kLoud).length() > 0; }, 5s);
        firstSample->push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - played).count());
    }
    waitFor([&] { return (buffer->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 20s, processEvents);
    const size_t atStatusEnd = rec.samples().size();
    const auto heard = rec.untilSoundEnds(kLoud, 200ms, 10s);
    buffer.reset();
    pump(30ms);
    const Span span = loudSpan(heard, kLoud);
    const double length = double(span.length()) / MonitorRecorder::kRate;
    t.heard(length, file.seconds);
    // The monitor lags the sink by its own latency (10 ms asked for): a status that ends more
    // than 100 ms before the sink has played the end is an end a listener hears cut off.
    if (span.end > atStatusEnd + MonitorRecorder::kRate / 10) ++t.earlyEnds;
}

// The same file through paplay, as the reference of what the server itself does.
void paplayOnce(PulseServer& server, const File& file, Tally& t) {
    MonitorRecorder rec(server);
    if (!rec.started()) return;
    QProcess p;
    p.start(QStringLiteral("paplay"),
            {QStringLiteral("--server=") + server.address(),
             QStringLiteral("--device=") + QLatin1String(PulseServer::kSink), file.path});
    p.waitForFinished(20000);
    const Span span = loudSpan(rec.untilSoundEnds(kLoud, 200ms, 10s), kLoud);
    const double length = double(span.length()) / MonitorRecorder::kRate;
    t.heard(length, file.seconds);
}

// One recording of the monitor while a 0.6 s tone plays.
void recordOnce(OutputDevice& out, InputDevice& in, Tally& t) {
    constexpr double kSeconds = 0.6;
    auto sink = std::make_shared<CollectingSink>();
    auto capture = in.start(sink);
    waitFor([&] { return sink->size() > 800; }, 5s);
    auto playing =
        out.start(std::make_shared<VectorSource>(tone(1000, 8000, 1, kSeconds, 10000), 8000, 1));
    waitFor(
        [&] {
            const Span s = loudSpan(sink->samples(), kLoud);
            return s.length() > 0 && sink->size() > s.end + 2400;
        },
        10s, processEvents);
    capture.reset();
    playing.reset();
    pump(30ms);
    const Span span = loudSpan(sink->samples(), kLoud);
    const double length = double(span.length()) / 8000;
    t.heard(length, kSeconds);
}

// CPU share of one play: this process (or its child) plus the server, over the play's time.
double playCpu(PulseServer& server, const std::function<void()>& play, bool child) {
    const double s0 = cpuOf(server.pid()), c0 = child ? cpuChildren() : cpuSelf();
    const auto t0 = Clock::now();
    play();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double own = (child ? cpuChildren() : cpuSelf()) - c0;
    const double srv = cpuOf(server.pid()) - s0;
    std::printf("      %.2f %% own + %.2f %% server = %.2f %% of a core over %.1f s\n",
                100 * own / wall, 100 * srv / wall, 100 * (own + srv) / wall, wall);
    return (own + srv) / wall;
}

struct Side {
    const char* name;
    std::shared_ptr<Backend> backend;
    std::shared_ptr<OutputDevice> out;
    std::shared_ptr<InputDevice> in;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    if (auto why = PulseServer::missing()) {
        std::printf("bench_sound: skipped, %s\n", qPrintable(*why));
        return 0;
    }
    PulseServer server;
    if (!server.running()) {
        std::fprintf(stderr, "bench_sound: %s\n", qPrintable(server.error()));
        return 1;
    }
    PulseServerVariable variable(server.address());
    MonitorRecorder pace(server);  // keeps the null sink at a sound card's pace

    QTemporaryDir dir;
    const File files[] = {{"8 kHz mu-law mono", dir.filePath(QStringLiteral("mulaw8k.wav")), 0.8},
                          {"44.1 kHz PCM stereo", dir.filePath(QStringLiteral("pcm44k.wav")), 0.8}};
    writeWav(files[0].path, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_ULAW, 0.8, 1000);
    writeWav(files[1].path, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.8, 1000);
    const QString message = dir.filePath(QStringLiteral("message.wav"));
    writeWav(message, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10, 440);

    // Switching on: the program's PC sound chosen and its devices looked up, with a server.
    pump(200ms);
    const long rss0 = rssKb();
    const int plugins0 = mapped("libasound_module_");
    auto pc = makePcSoundBackend();
    pc->defaultOutput();
    pc->defaultInput();
    pc->outputs();
    pc->inputs();
    pump(200ms);
    std::printf(
        "switch-on with a server: RSS %+ld kB; ALSA plug-in libraries mapped %d -> %d; "
        "ALSA module mapped: %s\n",
        rssKb() - rss0, plugins0, mapped("libasound_module_"),
        mapped("kestrin_alsa") ? "yes" : "no");

    QString why;
    auto pulse = makePulseBackend(5s, &why);
    auto pa = pulse ? loadAlsaBackend(&why) : nullptr;
    if (!pulse || !pa) {
        std::fprintf(stderr, "bench_sound: a backend is missing: %s\n", qPrintable(why));
        return 1;
    }
    Side sides[] = {{"sound server (libpulse)", pulse, nullptr, pulse->defaultInput()},
                    {"ALSA (its pulse plug-in)", pa, nullptr, nullptr}};
    const QString nullSink = stableGuid(QStringLiteral("pulse/out/") + PulseServer::kSink);
    for (auto& d : pulse->outputs())
        if (d->info().guid == nullSink) sides[0].out = d;
    for (auto& d : pa->outputs())
        if (d->info().name == QStringLiteral("pulse")) sides[1].out = d;
    for (auto& d : pa->inputs())
        if (d->info().name == QStringLiteral("pulse")) sides[1].in = d;
    std::printf(
        "ALSA loaded as well (its device list): RSS %+ld kB; ALSA plug-in libraries "
        "mapped %d\n",
        rssKb() - rss0, mapped("libasound_module_"));
    for (auto& s : sides)
        if (!s.out || !s.in) {
            std::fprintf(stderr, "bench_sound: %s lacks the server's devices\n", s.name);
            return 1;
        }

    std::printf("\n== first sample at the sink after Play (median of 10, from the monitor)\n");
    for (auto& s : sides) {
        SoundService service;
        service.addBackend(s.backend);
        DirectX8 dx(service);
        Tally ignored;
        std::vector<double> first;
        for (int i = 0; i < 10; ++i)
            playOnce(server, dx, s.out->info().guid, files[0], ignored, &first);
        std::printf("  %-32s %6.1f ms\n", s.name, median(first));
    }

    std::printf("\n== CPU for a 10 s 8 kHz mono message, process + server\n  paplay\n");
    const double ref = playCpu(
        server,
        [&] {
            QProcess p;
            p.start(QStringLiteral("paplay"),
                    {QStringLiteral("--server=") + server.address(),
                     QStringLiteral("--device=") + QLatin1String(PulseServer::kSink), message});
            p.waitForFinished(60000);
        },
        true);
    for (auto& s : sides) {
        SoundService service;
        service.addBackend(s.backend);
        DirectX8 dx(service);
        std::printf("  %s\n", s.name);
        const double c = playCpu(
            server,
            [&] {
                DSBUFFERDESC desc;
                auto b = dx.DirectSoundCreate(s.out->info().guid)
                             ->CreateSoundBufferFromFile(message, desc);
                b->Play(0);
                waitFor([&] { return (b->GetStatus() & DSBSTATUS_PLAYING) == 0; }, 60s,
                        processEvents);
            },
            false);
        std::printf("      = %.1f x paplay\n", ref > 0 ? c / ref : 0);
    }

    QProcess stress;
    if (!QStandardPaths::findExecutable(QStringLiteral("stress-ng")).isEmpty()) {
        stress.start(QStringLiteral("stress-ng"),
                     {QStringLiteral("--cpu"), QStringLiteral("8"), QStringLiteral("--quiet")});
        stress.waitForStarted();
    }
    std::printf(
        "\n== %d plays of each file and %d recordings, beside %s\n", n, n,
        stress.state() == QProcess::Running ? "stress-ng --cpu 8" : "nothing (no stress-ng)");
    for (const File& f : files) {
        Tally t;
        for (int i = 0; i < n; ++i) paplayOnce(server, f, t);
        std::printf("  %-31s play %-19s                 cut %d/%d (shortest heard %.1f ms short)\n",
                    "paplay", f.name, t.withLoss, t.runs, 1000 * t.worst);
    }
    for (auto& s : sides) {
        SoundService service;
        service.addBackend(s.backend);
        DirectX8 dx(service);
        for (const File& f : files) {
            Tally t;
            for (int i = 0; i < n; ++i) playOnce(server, dx, s.out->info().guid, f, t, nullptr);
            std::printf(
                "  %-31s play %-19s early ends %d/%d, cut %d/%d (shortest heard %.1f ms short)\n",
                s.name, f.name, t.earlyEnds, t.runs, t.withLoss, t.runs, 1000 * t.worst);
        }
        Tally t;
        for (int i = 0; i < n; ++i) recordOnce(*s.out, *s.in, t);
        std::printf("  %-31s record 0.6 s tone        cut %d/%d (shortest %.1f ms short)\n", s.name,
                    t.withLoss, t.runs, 1000 * t.worst);
    }
    if (stress.state() == QProcess::Running) {
        stress.terminate();
        stress.waitForFinished(5000);
    }
    return 0;
}
