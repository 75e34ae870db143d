/*
 * Gives the application its name, version and language, and reads the command line into an Options
 * value. setApplicationNames() has to run before parseCommandLine(), because the parser prints the
 * name and version, and the option texts are translated as the options are built.
 * asksOnlyForText() looks at the raw arguments without using Qt, so it can be asked before an
 * application object exists.
 */
#include "app/CommandLine.h"

#include "app/Translations.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>

namespace kestrin {

void setApplicationNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Kestrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRIN_VERSION));
    // Ties the windows to the installed menu entry and its icon on Wayland and in task switchers.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kestrin.Kestrin"));
    installTranslations();
}

namespace {
// The texts of the command line, in the user's language.
struct Text {
    // Gives tr() to code outside a QObject class. Translations are filed under this context name,
    // so changing it loses them.
    Q_DECLARE_TR_FUNCTIONS(kestrin::CommandLine)
};
}  // namespace

Options parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Text::tr("A telephone answering machine: answers calls on a SIP line, plays the "
                 "greeting, records the caller's message, and plays the messages on the PC "
                 "or to the owner calling in."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption home(
        QStringLiteral("home"),
        Text::tr("The folder that holds the greeting and the messages (default: "
                 "$KESTRIN_HOME, else ~/.local/share/Kestrin)."),
        Text::tr("DIR"));
    const QCommandLineOption switchOn(
        QStringLiteral("switch-on"),
        Text::tr("Switch the machine on once it has loaded, as a click on On would."));
    const QCommandLineOption messages(
        QStringLiteral("messages"),
        Text::tr("Open the Messages window; in the Kestrin already running, if one is."));
    const QCommandLineOption lines(
        QStringLiteral("lines"),
        Text::tr("Open the Lines window, which adds and tests telephone lines; in the Kestrin "
                 "already running, if one is."));
    QCommandLineOption screenshots(QStringLiteral("screenshot-dir"),
                                   Text::tr("Save pictures of the three windows and quit."),
                                   QStringLiteral("DIR"));
    screenshots.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({home, switchOn, messages, lines, screenshots});
    // Needs an existing QCoreApplication. For --help, --version or an unknown option it prints its
    // text and ends the program, so the lines below see only arguments that parsed.
    parser.process(arguments);

    Options o;
    // Empty when --home is not given; the default folder is not filled in here.
    o.home = parser.value(home);
    o.switchOn = parser.isSet(switchOn);
    o.messages = parser.isSet(messages);
    o.lines = parser.isSet(lines);
    o.screenshotDir = parser.value(screenshots);
    return o;
}

bool asksOnlyForText(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Whatever follows a bare -- is no longer an option: "-- --help" gives false, while
        // "--help --" gives true.
        if (std::strcmp(a, "--") == 0) return false;
        for (const char* textOption : {"-h", "--help", "--help-all", "-?", "-v", "--version"})
            if (std::strcmp(a, textOption) == 0) return true;
    }
    return false;
}

}  // namespace kestrin
