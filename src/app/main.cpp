// Kestrin: a telephone answering machine. Makes the platform services, then the main window.
#include <QApplication>
#include <QCommandLineParser>

#include "app/frmMain.h"
#include "platform/desktop/Desktop.h"
#include "platform/sound/SoundService.h"
#include "platform/telephony/LegacyLine.h"
#include "platform/telephony/TelephonyService.h"
#ifdef KESTRIN_HAVE_TELEPHONY_SIP
#include "platform/telephony/sip/SipProvider.h"
#endif
#ifdef KESTRIN_HAVE_SOUND_PORTAUDIO
#include "platform/sound/portaudio/PortAudioBackend.h"
#endif

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    QApplication::setApplicationVersion(QStringLiteral(KESTRIN_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A telephone answering machine."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption home(QStringLiteral("home"),
                            QStringLiteral("The folder that holds the greeting and the messages."),
                            QStringLiteral("DIR"));
    parser.addOption(home);
    parser.process(application);
    if (parser.isSet(home)) platform::desktop::setProgramFolder(parser.value(home));

    platform::sound::SoundService sound;
#ifdef KESTRIN_HAVE_SOUND_PORTAUDIO
    sound.addBackend(platform::sound::makePortAudioBackend());
#endif
    platform::telephony::TelephonyService telephony;
    platform::telephony::setLegacyLineService(&telephony);
#ifdef KESTRIN_HAVE_TELEPHONY_SIP
    telephony.addProvider(platform::telephony::makeSipProvider(sound));
#endif

    kestrin::frmMain window({telephony, sound});
    window.show();
    const int rc = QApplication::exec();
    platform::telephony::setLegacyLineService(nullptr);
    return rc;
}
