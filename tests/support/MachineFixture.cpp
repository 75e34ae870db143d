/*
 * Gives each test a machine of its own: temporary config, home, data and state folders, a virtual
 * sound backend and a simulated telephone provider. The constructor redirects the environment and
 * installs process-wide hooks, and the destructor undoes this. The main window is built only on
 * the first call of machine(), so a test can add lines, settings and a greeting before it. The
 * remaining helpers play the user and the caller, or read back the files the program left.
 */
#include "support/MachineFixture.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <numbers>

#include "app/Settings.h"
#include "audio/WaveFile.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "platform/telephony/LegacyLine.h"

namespace kestrin::test {

// Writes 16-bit PCM: a header, then the samples as they lie in memory. `samples` counts the values
// of all channels together, so the data size is twice its length. Throws when the file cannot be
// opened.
void writeWav(const QString& path, const std::vector<int16_t>& samples, int rate, int channels) {
    platform::sound::WAVEFORMATEX format;
    format.nChannels = static_cast<uint16_t>(channels);
    format.nSamplesPerSec = static_cast<uint32_t>(rate);
    format.wBitsPerSample = 16;
    QByteArray b = waveHeader(format, static_cast<uint32_t>(samples.size() * 2));
    b.append(reinterpret_cast<const char*>(samples.data()),
             static_cast<qsizetype>(samples.size() * 2));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(b);
}

// A sine at a fixed 8000 samples a second, starting at zero. At 1000 Hz a period takes 8 samples,
// so sample 2 is the positive peak, `amplitude`.
std::vector<int16_t> tone(double seconds, double hz, int16_t amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * 8000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 8000));
    return s;
}

MachineFixture::MachineFixture()
    : audio(std::make_shared<platform::sound::VirtualBackend>()),
      sim(std::make_shared<platform::telephony::SimProvider>(audio.get())) {
    // The old values are kept for the destructor, since the environment belongs to the whole
    // process and would carry over into the next test.
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    savedHome_ = qgetenv("HOME");
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", userHome_.path().toUtf8());
    qputenv("XDG_DATA_HOME", (userHome_.path() + QStringLiteral("/.local/share")).toUtf8());
    savedStateHome_ = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", (userHome_.path() + QStringLiteral("/.local/state")).toUtf8());
    platform::desktop::setProgramFolder(home_.path());
    // This hook and the next capture `this`, so they must not outlive the fixture; the destructor
    // clears both.
    platform::desktop::setMsgBoxHook([this](const QString& text) { boxes << text; });
    platform::desktop::setBeepHook([this] { ++beeps; });
    sound.addBackend(audio);
    telephony.addProvider(sim);
    platform::telephony::setLegacyLineService(&telephony);
}

MachineFixture::~MachineFixture() {
    // The window goes first, while the line service, the hooks and the redirected folders it ran
    // with are still in place.
    machine_.reset();
    platform::telephony::setLegacyLineService(nullptr);
    platform::telephony::setLegacyInitFailure(false);
    platform::desktop::setMsgBoxHook(nullptr);
    platform::desktop::setBeepHook(nullptr);
    platform::desktop::setMousePointer(platform::desktop::vbDefault);
    platform::desktop::setProgramFolder(QString());
    qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    qputenv("HOME", savedHome_);
    // qgetenv gives an empty array for an unset variable, so an empty saved value is put back by
    // unsetting it.
    if (savedDataHome_.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome_);
    if (savedStateHome_.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", savedStateHome_);
}

// Built on first use and the same window afterwards; what it should find at its start has to be
// set up before the first call.
frmMain& MachineFixture::machine() {
    if (!machine_) machine_ = std::make_unique<frmMain>(frmMain::Services{telephony, sound, voice});
    return *machine_;
}

std::shared_ptr<platform::telephony::SimLine> MachineFixture::addLine(
    platform::telephony::SimLineConfig c) {
    return sim->addLine(std::move(c));
}

// The `Card` setting gets the line's own name, which ties the two together. addLine() takes its
// configuration by value, so `c.name` is still intact afterwards.
std::shared_ptr<platform::telephony::SimLine> MachineFixture::useLine() {
    platform::telephony::SimLineConfig c;
    c.name = QStringLiteral("Line 1");
    c.waveIn = 1;
    c.waveOut = 1;
    line = addLine(c);
    setSetting(QStringLiteral("Card"), c.name);
    return line;
}

// The window comes last, so that the line, the setting and a one-second greeting exist when it is
// built.
void MachineFixture::useLineWithGreeting() {
    useLine();
    writeWav(greetFile(), tone(1.0));
    machine();
}

void MachineFixture::setSetting(const QString& key, const QString& value) {
    platform::desktop::SaveSetting(settings::application, settings::section, key, value);
}

QString MachineFixture::setting(const QString& key) const {
    return platform::desktop::GetSetting(settings::application, settings::section, key);
}

void MachineFixture::switchOn() {
    frmMain& m = machine();
    // The caption check keeps the click from landing on a button in another state. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(m.cmdOn->text(), QStringLiteral("&On"));
    m.cmdOn->click();
    settle();
}

QStringList MachineFixture::trashed() const {
    // The trash folder under the XDG_DATA_HOME set by the constructor, so the user's real trash is
    // not read.
    QStringList l =
        QDir(userHome_.path() + QStringLiteral("/.local/share/Trash/files")).entryList(QDir::Files);
    l.sort();
    return l;
}

QStringList MachineFixture::messages() const {
    QStringList l = QDir(messagesDir()).entryList(QDir::Files);
    l.sort();
    return l;
}

// Needs `line`, which useLine() sets. The call is offered before the first ring, and each ring
// gets a settle() of its own; with `rings` 0 the call is offered without ringing.
std::shared_ptr<platform::telephony::SimCall> MachineFixture::ringingCall(
    int rings, std::optional<platform::telephony::CallerId> id) {
    auto call = line->offerCall(std::move(id));
    settle();
    for (int i = 0; i < rings; ++i) {
        line->ring();
        settle();
    }
    return call;
}

}  // namespace kestrin::test
