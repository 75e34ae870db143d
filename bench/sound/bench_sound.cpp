// The PC's sound, measured: the sound-server backend (libpulse) and the ALSA fallback
// (through ALSA's PulseAudio plug-in) side by side in one run, paplay as the reference, all
// against a private PulseAudio server with a null sink.
//  - switch-on: resident memory and ALSA plug-in libraries mapped once the PC's sound has been
//    chosen and its devices looked up, with a server running;
//  - first sample at the sink after Play, from the sink's monitor;
//  - CPU and wake-ups for playing a 10 s 8 kHz mono message, this process (or paplay) and the
//    server together, each player in turn five times, and this process thread by thread;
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

#include "ThreadTimes.h"
#include "platform/sound/AlsaModule.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/pulse/PcSound.h"
#include "platform/sound/pulse/PulseBackend.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

using namespace kestrin::bench;
using namespace kestrin::test;
using namespace platform::sound;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLoud = 3000;
constexpr int kCpuRounds = 5;

double seconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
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

// What one play of the message cost: this process (or paplay) and the server, CPU seconds and
// wake-ups, and this process's threads one by one.
struct PlayCost {
    double wall = 0;
    ThreadTime own, server;
    std::map<QString, ThreadTime> threads;  // this process's, by name; empty for paplay
};

long childSwitches(const rusage& u) {
    return u.ru_nvcsw + u.ru_nivcsw;
}

// Runs `play` once the server is quiet: no stream of an earlier play left and a moment of
// nothing since, so that no play pays for the end of the one before.
PlayCost playCost(PulseServer& server, const std::function<void()>& play, bool child) {
    waitFor([&] { return server.sinkInputs() == 0; }, 10s);
    pump(300ms);
    rusage c0{};
    getrusage(RUSAGE_CHILDREN, &c0);
    const auto self0 = threadTimes(getpid());
    const auto srv0 = threadTimes(server.pid());
    const auto t0 = Clock::now();
    play();
    PlayCost cost;
    cost.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    cost.server = total(spent(srv0, threadTimes(server.pid())));
    if (child) {
        rusage c1{};
        getrusage(RUSAGE_CHILDREN, &c1);
        cost.own.cpu = seconds(c1) - seconds(c0);
        cost.own.switches = childSwitches(c1) - childSwitches(c0);
    } else {
        const auto threads = spent(self0, threadTimes(getpid()));
        cost.own = total(threads);
        for (const auto& [tid, t] : threads) {
            ThreadTime& named = cost.threads[t.name];
            named.name = t.name;
            named.cpu += t.cpu;
            named.switches += t.switches;
        }
    }
    return cost;
}

// The medians of several plays of one player, printed as one line and the threads beneath.
struct PlayerCosts {
    const char* name;
    std::vector<PlayCost> runs;

    static double mid(const std::vector<PlayCost>& runs,
                      const std::function<double(const PlayCost&)>& of) {
        std::vector<double> v;
        for (const auto& r : runs) v.push_back(of(r));
        return median(v);
    }
    double totalCpu() const {
        return mid(runs, [](const PlayCost& r) { return r.own.cpu + r.server.cpu; });
    }
    void print(double reference) const {
        const double wall = mid(runs, [](const PlayCost& r) { return r.wall; });
        std::printf(
            "  %-26s %6.1f ms own + %6.1f ms server = %6.1f ms (%.2f %% of a core), "
            "wake-ups/s own %5.1f server %5.1f",
            name, 1000 * mid(runs, [](const PlayCost& r) { return r.own.cpu; }),
            1000 * mid(runs, [](const PlayCost& r) { return r.server.cpu; }), 1000 * totalCpu(),
            100 * totalCpu() / wall,
            mid(runs, [](const PlayCost& r) { return r.own.switches / r.wall; }),
            mid(runs, [](const PlayCost& r) { return r.server.switches / r.wall; }));
        if (reference > 0) std::printf(" = %.2f x paplay", totalCpu() / reference);
        std::printf("\n");
        std::map<QString, bool> names;
        for (const auto& r : runs)
            for (const auto& [n, t] : r.threads) names[n] = true;
        for (const auto& [n, unused] : names) {
            const auto of = [&n](const PlayCost& r) {
                auto it = r.threads.find(n);
                return it == r.threads.end() ? ThreadTime{} : it->second;
            };
            std::printf("      thread %-16s %6.1f ms, %5.1f wake-ups/s\n", qPrintable(n),
                        1000 * mid(runs, [&](const PlayCost& r) { return of(r).cpu; }),
                        mid(runs, [&](const PlayCost& r) { return of(r).switches / r.wall; }));
        }
    }
};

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

    // Each player in turn, `kCpuRounds` times, so that what else the machine does at the time
    // falls on all of them alike; medians. The machine's way polls the status every 50 ms, as
    // its own timer does while a message plays.
    std::printf(
        "\n== CPU for a 10 s 8 kHz mono message, process + server (medians of %d, in turn)\n",
        kCpuRounds);
    PlayerCosts paplayCosts{"paplay", {}};
    std::vector<PlayerCosts> ourCosts;
    for (auto& s : sides) ourCosts.push_back({s.name, {}});
    for (int round = 0; round < kCpuRounds; ++round) {
        paplayCosts.runs.push_back(playCost(
            server,
            [&] {
                QProcess p;
                p.start(QStringLiteral("paplay"),
                        {QStringLiteral("--server=") + server.address(),
                         QStringLiteral("--device=") + QLatin1String(PulseServer::kSink), message});
                p.waitForFinished(60000);
            },
            true));
        for (size_t i = 0; i < std::size(sides); ++i) {
            SoundService service;
            service.addBackend(sides[i].backend);
            DirectX8 dx(service);
            ourCosts[i].runs.push_back(playCost(
                server,
                [&] {
                    DSBUFFERDESC desc;
                    auto b = dx.DirectSoundCreate(sides[i].out->info().guid)
                                 ->CreateSoundBufferFromFile(message, desc);
                    b->Play(0);
                    while (b->GetStatus() & DSBSTATUS_PLAYING) {
                        QCoreApplication::processEvents();
                        std::this_thread::sleep_for(50ms);
                    }
                },
                false));
        }
    }
    paplayCosts.print(0);
    for (const auto& c : ourCosts) c.print(paplayCosts.totalCpu());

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
