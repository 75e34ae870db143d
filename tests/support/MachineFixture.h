#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "app/frmMain.h"
#include "platform/VirtualClock.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/virtual/VirtualBackend.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/sim/SimProvider.h"

namespace speech {
class Speech;
}

namespace kestrin::test {

// Writes a WAV file (8000 Hz mono 16-bit unless told otherwise).
void writeWav(const QString& path, const std::vector<int16_t>& samples, int rate = 8000,
              int channels = 1);
// `seconds` of a sine tone at 8000 Hz.
std::vector<int16_t> tone(double seconds, double hz = 440, int16_t amplitude = 8000);

// A machine on a simulated line and virtual sound devices, in a fresh program folder and
// settings store, on a virtual clock. Message boxes and beeps are collected, never shown.
class MachineFixture : public ::testing::Test {
  protected:
    MachineFixture();
    ~MachineFixture() override;

    // The main window, made on first use (after the test has set up lines and settings).
    frmMain& machine();

    // A line named "Line 1" with wave devices 1 (in) and 1 (out), the one `Card` names by
    // default after useLine().
    std::shared_ptr<platform::telephony::SimLine> addLine(
        platform::telephony::SimLineConfig c = {});
    // Adds the default line and stores its name as `Card`.
    std::shared_ptr<platform::telephony::SimLine> useLine();
    // The default line, a one-second greeting, and the main window loaded (which makes the
    // message folder): a machine ready to be switched on and called.
    void useLineWithGreeting();

    void setSetting(const QString& key, const QString& value);
    QString setting(const QString& key) const;
    void switchOn();

    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
    void settle() { clock.settle(); }

    QString home() const { return home_.path(); }
    QString messagesDir() const { return home_.path() + QStringLiteral("/Messages"); }
    QStringList messages() const;
    QString greetFile() const { return home_.path() + QStringLiteral("/Greet.wav"); }

    // An offered call that rings `rings` times, every ring followed by the delivery of events.
    std::shared_ptr<platform::telephony::SimCall> ringingCall(
        int rings, std::optional<platform::telephony::CallerId> id = std::nullopt);

    QTemporaryDir home_;
    QTemporaryDir config_;
    // The user's home for the test: deleted messages go to its trash, never to the real one.
    QTemporaryDir userHome_;
    // The files in the test user's trash (the freedesktop.org trash under XDG_DATA_HOME).
    QStringList trashed() const;
    platform::VirtualClock clock;
    std::shared_ptr<platform::sound::VirtualBackend> audio;
    platform::sound::SoundService sound;
    std::shared_ptr<platform::telephony::SimProvider> sim;
    platform::telephony::TelephonyService telephony;
    std::shared_ptr<platform::telephony::SimLine> line;
    // The machine's speech, when the test gives it one before machine(); none by default.
    speech::Speech* voice = nullptr;
    QStringList boxes;  // the texts of the message boxes shown, in order
    int beeps = 0;

  private:
    std::unique_ptr<frmMain> machine_;
    QByteArray savedConfigHome_;
    QByteArray savedHome_;
    QByteArray savedDataHome_;
    QByteArray savedStateHome_;
};

}  // namespace kestrin::test
