// Kestrin: a telephone answering machine. Makes the platform services, then the main window.
#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/CallHistory.h"
#include "app/CommandLine.h"
#include "app/FirstPaint.h"
#include "app/LinesEntry.h"
#include "app/Log.h"
#include "app/MessagesWindowOnDemand.h"
#include "app/Screenshots.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "app/Tray.h"
#include "app/WindowState.h"
#include "app/frmMain.h"
#include "history/HistoryGate.h"
#include "history/HistoryStore.h"
#include "lines/LinesWindowOnDemand.h"
#include "messages/MessageStore.h"
#include "platform/Error.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/TerminationSignals.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/pulse/PcSound.h"
#include "platform/telephony/LegacyLine.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/modem/ModemProvider.h"
#include "platform/telephony/sip/SipProvider.h"
#include "platform/telephony/sip/SipProviderImpl.h"
#include "speech/Speech.h"

namespace {

// Help and version are text: they need no display. Whether the command line asks only for them,
// and if so the exit status after printing them.
std::optional<int> answerTextOnly(int argc, char* argv[]) {
    if (!kestrin::asksOnlyForText(argc, argv)) return std::nullopt;
    QCoreApplication application(argc, argv);
    kestrin::setApplicationNames();
    kestrin::parseCommandLine(QCoreApplication::arguments());
    return 0;
}

// A display that cannot be reached is said in the user's language, which needs an application
// object, though not a display. The exit status when there is such a problem.
std::optional<int> refuseWithoutDisplay(int argc, char* argv[]) {
    const kestrin::DisplayEnvironment display = kestrin::displayEnvironment(argc, argv);
    if (!kestrin::displayProblem(display)) return std::nullopt;
    QCoreApplication application(argc, argv);
    kestrin::setApplicationNames();
    std::fprintf(stderr, "%s\n", qPrintable(kestrin::displayProblem(display).value_or("")));
    return 1;
}

// The log, the options and the program folder, once the application object exists. False where
// the program folder cannot be used (the owner has been told).
bool prepareProgram(kestrin::Options& options, bool& headless) {
    kestrin::setApplicationNames();
    kestrin::installLog(kestrin::logFolder());
    // A store an earlier run left readable by others becomes the owner's only.
    platform::desktop::protectSettingsStore(kestrin::settings::application);
    kestrin::moveWindowStateOutOfSettings();
    options = kestrin::parseCommandLine(QCoreApplication::arguments());
    if (!options.home.isEmpty()) platform::desktop::setProgramFolder(options.home);
    headless = kestrin::isHeadlessPlatform();
    if (headless) kestrin::reportMessagesOnStandardError();
    if (const auto problem = kestrin::programFolderProblem(platform::desktop::programFolder())) {
        platform::desktop::MsgBox(*problem);
        return false;
    }
    return true;
}

// What a second start asks of the running machine.
QStringList handOverRequest(const kestrin::Options& options) {
    QStringList request{QStringLiteral("show")};
    if (options.switchOn) request << QStringLiteral("switch-on");
    if (options.messages) request << QStringLiteral("messages");
    if (options.lines) request << QStringLiteral("lines");
    return request;
}

// The platform services the machine runs on: the PC's sound and the SIP lines (whose lines.ini
// may have a problem to tell the owner about). The telephony service ends before the sound
// service its lines play through.
struct PlatformServices {
    PlatformServices() {
        platform::telephony::setLegacyLineService(&telephony);
        auto sip = platform::telephony::makeSipProvider(sound, &linesProblem);
        sipProvider = std::static_pointer_cast<platform::telephony::sip::SipProvider>(sip);
        const auto sipLines = static_cast<uint32_t>(sip->addresses().size());
        telephony.addProvider(std::move(sip));
        // The landlines come after the SIP lines, their audio devices numbered on from theirs.
        QString modemProblem;
        auto modems = platform::telephony::modem::makeModemProvider(sound, sipLines, &modemProblem);
        modemProvider = std::static_pointer_cast<platform::telephony::modem::ModemProvider>(modems);
        telephony.addProvider(std::move(modems));
        if (linesProblem.isEmpty()) linesProblem = modemProblem;
        // After the lines' devices, so that finding those at switch-on and at each call does
        // not wait for a sound server to answer or ALSA to load. The default device, which
        // the lines do not have, is still the PC's.
        sound.addBackend(platform::sound::makePcSoundBackend());
    }
    ~PlatformServices() { platform::telephony::setLegacyLineService(nullptr); }
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    platform::sound::SoundService sound;
    platform::telephony::TelephonyService telephony;
    speech::Speech speech;
    // The Lines window adds, changes and drops saved lines on them, and tries registrations on
    // the SIP loop.
    std::shared_ptr<platform::telephony::sip::SipProvider> sipProvider;
    std::shared_ptr<platform::telephony::modem::ModemProvider> modemProvider;
    QString linesProblem;
};

// What the Lines window works with: the program's lines, the providers that take a saved line
// at once, the next free number for a line's audio devices, and the line the machine is on.
kestrin::lines::LinesWindow::Services linesServices(PlatformServices& services,
                                                    const kestrin::frmMain& machine) {
    // The providers' own lists, which hold the lines also before the first switch-on (the
    // telephony service lists none until then, and the window says so).
    const auto lines = [&services] {
        auto all = services.sipProvider->addresses();
        const auto modemLines = services.modemProvider->addresses();
        all.insert(all.end(), modemLines.begin(), modemLines.end());
        return all;
    };
    return {[&services] { return services.telephony.addresses(); }, services.sipProvider.get(),
            [lines] {
                uint32_t next = 0;
                for (const auto& a : lines()) try {
                        next = std::max(next, a->waveDeviceId(QStringLiteral("wave/out")) + 1);
                    } catch (const platform::Error&) {
                        // A line without audio devices takes no number.
                    }
                return next;
            },
            [&machine] {
                return machine.isOn() && machine.objAddress ? machine.objAddress->AddressName()
                                                            : QString();
            },
            services.modemProvider.get()};
}

// What a second start's request does to the running machine's windows.
void answerSecondStarts(kestrin::SingleInstance& instance,
                        std::unique_ptr<kestrin::frmMain>& window) {
    instance.onCommand(QStringLiteral("show"), [&window] {
        if (!window) return;
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    instance.onCommand(QStringLiteral("switch-on"), [&window] {
        if (window) kestrin::switchOnWhenLoaded(*window);
    });
}

// The tray, and the switch-on the command line asked for. False where the program is to end
// with a failure at once: without a screen, a lines.ini that cannot be read leaves nothing to
// switch on and nobody to choose Setup.
bool startServing(kestrin::frmMain& window, const kestrin::Options& options, bool headless,
                  const QString& linesProblem) {
    new kestrin::Tray(window);
    // A lines.ini that cannot be read leaves no line to switch on: say why, once.
    if (!linesProblem.isEmpty()) {
        platform::desktop::MsgBox(linesProblem, &window);
        return !(options.switchOn && headless);
    }
    if (options.switchOn)
        kestrin::switchOnWhenLoaded(window, [headless](bool on) {
            // Without a screen nobody can choose Setup: say so and end with a failure.
            if (headless && !on) QCoreApplication::exit(1);
        });
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const auto rc = answerTextOnly(argc, argv)) return *rc;
    if (const auto rc = refuseWithoutDisplay(argc, argv)) return *rc;

    QApplication application(argc, argv);
    kestrin::Options options;
    bool headless = false;
    if (!prepareProgram(options, headless)) return 1;

    // One machine per program folder: a second start brings the running one forward (and
    // switches it on when asked) instead of opening the line a second time.
    kestrin::SingleInstance instance(platform::desktop::programFolder());
    // (Pictures of the windows are taken beside a running machine without touching it.)
    if (options.screenshotDir.isEmpty() && instance.handOverOrListen(handOverRequest(options)))
        return 0;

    // Its first listing, which grows with the messages waiting, runs while the lines, the
    // history and the window are made, and the machine switches on without waiting for it.
    auto* messageStore = new kestrin::MessageStore(
        QDir(platform::desktop::programFolder()).filePath(QStringLiteral("Messages")), nullptr,
        kestrin::MessageStore::FirstListing::Ahead);
    PlatformServices services;
    // Before the window, which may still end a call as it closes.
    kestrin::history::HistoryStore history(platform::desktop::programFolder());
    // Blocked callers are refused by the lines themselves, before the machine sees them.
    services.telephony.setCallGate(history.gate());
    auto window = std::make_unique<kestrin::frmMain>(kestrin::frmMain::Services{
        services.telephony, services.sound, &services.speech, messageStore});
    // A termination signal ends the program as closing the window does: the call in progress
    // hangs up with its message stored, the lines unregister, and the exit status is 0.
    platform::desktop::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &platform::desktop::TerminationSignals::received,
                     window.get(), [&window](int) { window->close(); });
    new kestrin::CallHistory(*window, history);
    kestrin::logFirstPaint(*window, "main window");
    window->show();
    auto* lines = new kestrin::lines::LinesWindowOnDemand(linesServices(services, *window),
                                                          instance, *window);
    // A change held for the line the machine is on applies once it is switched off.
    QObject::connect(window.get(), &kestrin::frmMain::stateChanged, lines, [lines] {
        if (lines->window()) lines->window()->machineSwitched();
    });
    auto* messages = new kestrin::MessagesWindowOnDemand(*window, instance);
    answerSecondStarts(instance, window);
    if (options.messages) messages->open();
    if (options.lines) kestrin::LinesEntry::request();
    bool serve = true;
    if (!options.screenshotDir.isEmpty())
        kestrin::takeScreenshots(*window, options.screenshotDir);
    else
        serve = startServing(*window, options, headless, services.linesProblem);
    const int rc = serve ? QApplication::exec() : 1;
    window.reset();
    return rc;
}
