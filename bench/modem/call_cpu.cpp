// The CPU of a call on a modem line beside a call on a SIP line. Each call carries audio both
// ways for SECONDS (default 10): the line plays a tone to the caller and records what the
// caller says, 20 ms at a time, as during a greeting and a message. The modem is the simulated
// one (16-bit linear, full duplex: the most bytes a second), the SIP caller a scripted one on
// loopback (PCMU). What is measured is the time on a CPU of the line's own threads
// (kestrin-modem; kestrin-sip and kestrin-rtp), from /proc/self/task/*/schedstat, in per cent
// of one core; the median of RUNS calls (default 5) of each.
#include <dirent.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/SoundService.h"
#include "platform/telephony/modem/ModemLine.h"
#include "platform/telephony/modem/ModemProvider.h"
#include "platform/telephony/sip/ScriptedCaller.h"
#include "support/ModemProfiles.h"
#include "support/SimModem.h"

using namespace std::chrono_literals;
namespace tel = platform::telephony;
namespace snd = platform::sound;

namespace {

// Nanoseconds on a CPU of this process's threads of the given names.
double cpuNs(const std::vector<std::string>& names) {
    double total = 0;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return 0;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        std::ifstream stat(task + "/schedstat");
        double ns = 0;
        if (stat >> ns) total += ns;
    }
    ::closedir(dir);
    return total;
}

class Tone : public snd::PlaybackSource {
  public:
    int sampleRate() const override { return 8000; }
    int channels() const override { return 1; }
    size_t read(int16_t* out, size_t frames) override {
        for (size_t i = 0; i < frames; ++i, ++at_)
            out[i] =
                static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * at_ / 8000.0));
        return frames;
    }

  private:
    size_t at_ = 0;
};

class Discard : public snd::CaptureSink {
  public:
    void write(const int16_t*, size_t) override {}
};

// The line's devices WaveOut n / WaveIn n, playing and recording for as long as it lives.
struct LineAudio {
    LineAudio(snd::SoundService& sound, int n) {
        const QString out = QStringLiteral("WaveOut %1").arg(n),
                      in = QStringLiteral("WaveIn %1").arg(n);
        for (auto& d : sound.outputs())
            if (d->info().name == out) playing = d->start(std::make_shared<Tone>());
        for (auto& d : sound.inputs())
            if (d->info().name == in) recording = d->start(std::make_shared<Discard>());
    }
    std::unique_ptr<snd::Stream> playing, recording;
};

// The modem line's events: the call it offers.
class Calls : public tel::EventSink {
  public:
    void raise(tel::TAPI_EVENT kind, std::shared_ptr<tel::ITTapiEventObject> event,
               std::shared_ptr<tel::ITAddress>) override {
        if (kind != tel::TE_CALLNOTIFICATION) return;
        std::lock_guard lock(mutex_);
        call_ = std::dynamic_pointer_cast<tel::ITCallNotificationEvent>(event)->Call();
        offered_.notify_all();
    }
    std::shared_ptr<tel::Call> wait() {
        std::unique_lock lock(mutex_);
        offered_.wait_for(lock, 5s, [&] { return call_ != nullptr; });
        return std::exchange(call_, nullptr);
    }

  private:
    std::mutex mutex_;
    std::condition_variable offered_;
    std::shared_ptr<tel::Call> call_;
};

double percent(double ns, std::chrono::steady_clock::duration wall) {
    return 100 * ns / static_cast<double>(std::chrono::nanoseconds(wall).count());
}

double modemCall(std::chrono::seconds length) {
    snd::SoundService sound;
    kestrin::test::SimModem modem(kestrin::test::rockwellProfile());
    tel::modem::ModemLineConfig config;
    config.device = QString::fromStdString(modem.path());
    tel::modem::ModemProvider provider(sound, {config}, 0);
    Calls calls;
    provider.initialize(calls);
    provider.lines()[0]->setNotificationsRegistered(true);
    modem.line("RING");
    auto call = calls.wait();
    if (!call) return -1;
    call->Answer();
    LineAudio audio(sound, 0);
    const std::vector<int16_t> frame(160, 1000);
    const double before = cpuNs({"kestrin-modem"});
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start; next < start + length;) {
        modem.speak(frame);
        std::this_thread::sleep_until(next += 20ms);
    }
    const double used = cpuNs({"kestrin-modem"}) - before;
    const auto wall = std::chrono::steady_clock::now() - start;
    call->Disconnect(tel::DC_NORMAL);
    return percent(used, wall);
}

double sipCall(std::chrono::seconds length) {
    kestrin::siptest::LineUnderTest line;
    kestrin::siptest::ScriptedCaller caller(line.port);
    if (!caller.ring()) return -1;
    line.events.waitKind(tel::TE_CALLNOTIFICATION);
    auto call = line.events.lastCall();
    call->Answer();
    if (!caller.answered()) return -1;
    LineAudio audio(line.sound, 0);
    const std::vector<std::string> threads{"kestrin-sip", "kestrin-rtp"};
    const double before = cpuNs(threads);
    const auto start = std::chrono::steady_clock::now();
    const int packets = static_cast<int>(length / 20ms);
    caller.audio(caller.media, packets, 0x1111, 0x20, 20ms);
    const double used = cpuNs(threads) - before;
    const auto wall = std::chrono::steady_clock::now() - start;
    caller.bye();
    return percent(used, wall);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::chrono::seconds length(argc > 1 ? std::atoi(argv[1]) : 10);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<double> modem, sip;
    for (int i = 0; i < runs; ++i) {
        modem.push_back(modemCall(length));
        sip.push_back(sipCall(length));
        if (modem.back() < 0 || sip.back() < 0) {
            std::fprintf(stderr, "run %d: a call was not answered\n", i + 1);
            return 1;
        }
    }
    std::printf(
        "CPU of a %lld s call, median of %d, in %% of one core: modem line %.3f %% (16-bit "
        "linear, full duplex), SIP line %.3f %% (PCMU)\n",
        static_cast<long long>(length.count()), runs, median(modem), median(sip));
    return 0;
}
