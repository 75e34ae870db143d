// The ALSA backend against a real sound server: a private PulseAudio with a null sink,
// reached through ALSA's "pulse" device: what it lists, and how it fails once the server has
// gone. How the backend plays, records and opens and closes a device stream is checked on the
// test card (card_test.cpp), without the plug-in between.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <chrono>

#include "platform/Error.h"
#include "platform/sound/AlsaModule.h"
#include "support/PulseServer.h"
#include "support/Signal.h"

using namespace kestrin::test;
using namespace platform::sound;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kHz = 1000;
constexpr double kAmplitude = 10000;

void processEvents() {
    QCoreApplication::processEvents();
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class PulseAudioDevices : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (PulseServer::missing()) return;
        server_ = new PulseServer;
        if (server_->running()) variable_ = new PulseServerVariable(server_->address());
    }
    static void TearDownTestSuite() {
        delete variable_;
        variable_ = nullptr;
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (auto why = PulseServer::missing()) GTEST_SKIP() << why->toStdString();
        // A sound server that is installed but does not run is a broken test machine, not a
        // reason to pass quietly.
        ASSERT_TRUE(server_ && server_->running())
            << "The PulseAudio server for the sound tests did not start: "
            << (server_ ? server_->error().toStdString() : std::string());
        backend_ = loadAlsaBackend();
    }
    void TearDown() override {
        // A sound that ended plays its last buffers out on its own and is closed from the event
        // loop, as the program's loop does it; no stream may stay open beyond that.
        if (!server_ || !server_->running()) return;
        EXPECT_TRUE(waitFor([] { return server_->sinkInputs() == 0; }, 5s, processEvents))
            << "a device stream stayed open";
    }

    template <class Device>
    static std::shared_ptr<Device> byName(const std::vector<std::shared_ptr<Device>>& devices,
                                          const QString& name) {
        for (const auto& d : devices)
            if (d->info().name == name) return d;
        return nullptr;
    }
    std::shared_ptr<OutputDevice> pulseOutput() {
        return byName(backend_->outputs(), QStringLiteral("pulse"));
    }
    std::shared_ptr<InputDevice> pulseInput() {
        return byName(backend_->inputs(), QStringLiteral("pulse"));
    }

    static PulseServer* server_;
    static PulseServerVariable* variable_;
    std::shared_ptr<Backend> backend_;
};

PulseServer* PulseAudioDevices::server_ = nullptr;
PulseServerVariable* PulseAudioDevices::variable_ = nullptr;

TEST_F(PulseAudioDevices, ListsDevicesWithIdentifiersThatSurviveARestart) {
    const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    auto out = pulseOutput();
    auto in = pulseInput();
    ASSERT_TRUE(out && in) << "no \"pulse\" device: is libasound2-plugins installed?";
    EXPECT_TRUE(guid.match(out->info().guid).hasMatch()) << out->info().guid.toStdString();
    EXPECT_NE(out->info().guid, in->info().guid) << "playback and capture must differ";

    const auto defaultOut = backend_->defaultOutput();
    ASSERT_TRUE(defaultOut);
    bool listed = false;
    for (const auto& d : backend_->outputs()) listed |= d->info().guid == defaultOut->info().guid;
    EXPECT_TRUE(listed) << "the \"\" device is not one of the listed ones";

    std::vector<QString> first;
    for (const auto& d : backend_->outputs()) first.push_back(d->info().guid);
    for (const auto& d : backend_->inputs()) first.push_back(d->info().guid);
    out.reset();
    in.reset();
    backend_.reset();  // as ending the program does

    backend_ = loadAlsaBackend();
    std::vector<QString> second;
    for (const auto& d : backend_->outputs()) second.push_back(d->info().guid);
    for (const auto& d : backend_->inputs()) second.push_back(d->info().guid);
    EXPECT_EQ(first, second);
}

TEST_F(PulseAudioDevices, DeviceWhoseServerHasGoneFailsWithADescription) {
    PulseServer gone;
    ASSERT_TRUE(gone.running()) << gone.error().toStdString();
    std::shared_ptr<Backend> backend;
    std::shared_ptr<OutputDevice> out;
    std::shared_ptr<InputDevice> in;
    {
        PulseServerVariable there(gone.address());
        backend = loadAlsaBackend();
        out = byName(backend->outputs(), QStringLiteral("pulse"));
        in = byName(backend->inputs(), QStringLiteral("pulse"));
        ASSERT_TRUE(out && in);
        gone.stop();

        const auto before = Clock::now();
        try {
            out->start(
                std::make_shared<VectorSource>(tone(kHz, 8000, 1, 0.2, kAmplitude), 8000, 1));
            ADD_FAILURE() << "played without a server";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("\"pulse\" cannot play")))
                << e.description().toStdString();
        }
        try {
            in->start(std::make_shared<CollectingSink>());
            ADD_FAILURE() << "recorded without a server";
        } catch (const platform::Error& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("\"pulse\" cannot record")))
                << e.description().toStdString();
        }
        EXPECT_LT(seconds(Clock::now() - before), 5.0);
    }
}

}  // namespace
