// Latency and CPU figures of the PortAudio backend:
//  - from start() (what Play does) to the first sample leaving the backend for the device;
//  - CPU while a message plays (8 kHz mono, and 44.1 kHz stereo, both converted to the device);
//  - CPU while idle with the backend loaded, before and after a playback.
// Runs against a private PulseAudio server with a null sink, so the figures are the backend's
// and the plug-in's, not a sound card's.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "PulseServer.h"
#include "Signal.h"
#include "platform/sound/portaudio/PaDevices.h"
#include "platform/sound/portaudio/PortAudioBackend.h"

using namespace kestrin::test;
using namespace platform::sound;
using Clock = std::chrono::steady_clock;

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int threads() {
    return int(QDir(QStringLiteral("/proc/self/task")).count()) - 2;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A source that notes when the device first takes samples from it.
class TimedSource : public VectorSource {
  public:
    using VectorSource::VectorSource;
    size_t read(int16_t* out, size_t frames) override {
        if (!first_.load()) first_.store(Clock::now().time_since_epoch().count());
        return VectorSource::read(out, frames);
    }
    Clock::time_point first() const { return Clock::time_point(Clock::duration(first_.load())); }

  private:
    std::atomic<Clock::rep> first_{0};
};

void pump(std::chrono::milliseconds d) {
    const auto until = Clock::now() + d;
    while (Clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::shared_ptr<OutputDevice> pulse(Backend& b) {
    for (auto& d : b.outputs())
        if (d->info().name == QStringLiteral("pulse")) return d;
    return nullptr;
}

void latency(OutputDevice& out) {
    std::vector<double> opened, firstRead, heard;
    for (int i = 0; i < 10; ++i) {
        auto source = std::make_shared<TimedSource>(tone(1000, 8000, 1, 0.3, 8000), 8000, 1);
        const auto t0 = Clock::now();
        auto stream = out.start(source);
        const auto t1 = Clock::now();
        waitFor([&] { return source->reads() > 0; }, std::chrono::seconds(5));
        auto* pa = dynamic_cast<PaPlaybackStream*>(stream.get());
        opened.push_back(ms(t1 - t0));
        firstRead.push_back(ms(source->first() - t0));
        // Heard after the lead-in silence and the device's buffer.
        heard.push_back(ms(t1 - t0) + (pa ? (pa->leadIn() + pa->outputLatency()) * 1000 : 0));
        stream.reset();
    }
    std::printf("start() returns after          %7.2f ms (median of 10)\n", median(opened));
    std::printf("first sample leaves backend    %7.2f ms (first read of the sound)\n",
                median(firstRead));
    std::printf("first sample heard, estimated  %7.2f ms (start + lead-in + device latency)\n",
                median(heard));
}

void playing(OutputDevice& out, int rate, int channels) {
    const double seconds = 10;
    auto source =
        std::make_shared<VectorSource>(tone(440, rate, channels, seconds, 8000), rate, channels);
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    auto stream = out.start(source);
    const int during = threads();
    waitFor([&] { return source->ended(); }, std::chrono::seconds(30));
    const double wall = ms(Clock::now() - t0) / 1000;
    const double cpu = cpuSeconds() - c0;
    std::printf(
        "CPU while playing %5d Hz x%d: %6.2f %% of one core (%.2f s CPU over %.2f s, %d threads)\n",
        rate, channels, 100 * cpu / wall, cpu, wall, during);
}

void idle(const char* what) {
    const double c0 = cpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    const double wall = ms(Clock::now() - t0) / 1000;
    std::printf("CPU idle %-30s %6.3f %% of one core (%d threads)\n", what,
                100 * (cpuSeconds() - c0) / wall, threads());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (auto why = PulseServer::missing()) {
        std::printf("bench_portaudio: skipped, %s\n", qPrintable(*why));
        return 0;
    }
    PulseServer server;
    if (!server.running()) {
        std::fprintf(stderr, "bench_portaudio: %s\n", qPrintable(server.error()));
        return 1;
    }
    PulseServerVariable variable(server.address());
    // Keeps the null sink at a low latency, as a sound card would be; alone, it renders two
    // seconds at a time.
    MonitorRecorder keepAwake(server);

    const int before = threads();
    auto backend = makePortAudioBackend();
    auto out = pulse(*backend);
    if (!out) {
        std::fprintf(stderr, "bench_portaudio: no \"pulse\" device\n");
        return 1;
    }
    std::printf("threads: %d before PortAudio, %d with the backend loaded\n", before, threads());
    idle("with the backend loaded:");
    latency(*out);
    playing(*out, 8000, 1);
    playing(*out, 44100, 2);
    pump(std::chrono::milliseconds(500));
    idle("after playing:");
    return 0;
}
