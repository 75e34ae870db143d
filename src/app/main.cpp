// Kestrin: a telephone answering machine. Makes the platform services, then the main window.
#include <QApplication>
#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/MessagesWindow.h"
#include "app/Screenshots.h"
#include "app/Settings.h"
#include "app/SingleInstance.h"
#include "app/StartUp.h"
#include "app/Tray.h"
#include "app/frmMain.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/Settings.h"
#include "platform/desktop/TerminationSignals.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/pulse/PcSound.h"
#include "platform/telephony/LegacyLine.h"
#include "platform/telephony/TelephonyService.h"
#include "platform/telephony/sip/SipProvider.h"

int main(int argc, char* argv[]) {
    if (kestrin::asksOnlyForText(argc, argv)) {
        // Help and version are text: they need no display.
        QCoreApplication application(argc, argv);
        kestrin::setApplicationNames();
        kestrin::parseCommandLine(QCoreApplication::arguments());
        return 0;
    }
    const kestrin::DisplayEnvironment display = kestrin::displayEnvironment(argc, argv);
    if (kestrin::displayProblem(display)) {
        // Said in the user's language, which needs an application object, though not a display.
        QCoreApplication application(argc, argv);
        kestrin::setApplicationNames();
        std::fprintf(stderr, "%s\n", qPrintable(kestrin::displayProblem(display).value_or("")));
        return 1;
    }

    QApplication application(argc, argv);
    kestrin::setApplicationNames();
    kestrin::installLog(kestrin::logFolder());
    // A store an earlier run left readable by others becomes the owner's only.
    platform::desktop::protectSettingsStore(kestrin::settings::application);
    const kestrin::Options options = kestrin::parseCommandLine(QCoreApplication::arguments());
    if (!options.home.isEmpty()) platform::desktop::setProgramFolder(options.home);
    const bool headless = kestrin::isHeadlessPlatform();
    if (headless) kestrin::reportMessagesOnStandardError();
    if (const auto problem = kestrin::programFolderProblem(platform::desktop::programFolder())) {
        platform::desktop::MsgBox(*problem);
        return 1;
    }

    // One machine per program folder: a second start brings the running one forward (and
    // switches it on when asked) instead of opening the line a second time.
    kestrin::SingleInstance instance(platform::desktop::programFolder());
    QStringList request{QStringLiteral("show")};
    if (options.switchOn) request << QStringLiteral("switch-on");
    if (options.messages) request << QStringLiteral("messages");
    // (Pictures of the windows are taken beside a running machine without touching it.)
    if (options.screenshotDir.isEmpty() && instance.handOverOrListen(request)) return 0;

    platform::sound::SoundService sound;
    sound.addBackend(platform::sound::makePcSoundBackend());
    platform::telephony::TelephonyService telephony;
    platform::telephony::setLegacyLineService(&telephony);
    QString linesProblem;
    telephony.addProvider(platform::telephony::makeSipProvider(sound, &linesProblem));

    auto window = std::make_unique<kestrin::frmMain>(kestrin::frmMain::Services{telephony, sound});
    // A termination signal ends the program as closing the window does: the call in progress
    // hangs up with its message stored, the lines unregister, and the exit status is 0.
    platform::desktop::TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &platform::desktop::TerminationSignals::received,
                     window.get(), [&window](int) { window->close(); });
    window->show();
    auto* messages = new kestrin::MessagesWindow(*window);
    messages->openOnCommand(instance);
    instance.onCommand(QStringLiteral("show"), [&window] {
        if (!window) return;
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    instance.onCommand(QStringLiteral("switch-on"), [&window] {
        if (window) kestrin::switchOnWhenLoaded(*window);
    });
    if (options.messages) messages->open();
    bool serve = true;
    if (!options.screenshotDir.isEmpty()) {
        kestrin::takeScreenshots(*window, options.screenshotDir);
    } else {
        new kestrin::Tray(*window);
        // A lines.ini that cannot be read leaves no line to switch on: say why, once.
        if (!linesProblem.isEmpty()) {
            platform::desktop::MsgBox(linesProblem, window.get());
            serve = !(options.switchOn && headless);
        } else if (options.switchOn)
            kestrin::switchOnWhenLoaded(*window, [headless](bool on) {
                // Without a screen nobody can choose Setup: say so and end with a failure.
                if (headless && !on) QCoreApplication::exit(1);
            });
    }
    const int rc = serve ? QApplication::exec() : 1;
    window.reset();
    platform::telephony::setLegacyLineService(nullptr);
    return rc;
}
