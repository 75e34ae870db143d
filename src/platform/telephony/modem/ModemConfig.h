#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace platform::telephony::modem {

// A landline through a voice modem, as a [group] of lines.ini with a `modem=` key describes it.
struct ModemLineConfig {
    QString group;  // the [group] of lines.ini that describes it
    QString name = QStringLiteral("Modem line");
    QString device;    // the modem's serial device, e.g. /dev/ttyACM0
    QStringList init;  // extra AT commands after the reset, in order
    QString country;   // a T.35 country code (two hex digits) for AT+GCI, when set
    // How long the modem has to answer a command before it counts as not answering.
    int answerTimeoutMs = 2000;
    // An offered call whose rings stop for this long is over: the caller gave up.
    int ringTimeoutMs = 10000;
    // How long after failing to set up the modem it is tried again.
    int retryMs = 30000;
};

struct ModemLinesFile {
    std::vector<ModemLineConfig> lines;
    QStringList problems;  // "line 3, key \"init\": ..."
};

// The modem lines of a lines.ini text, in file order; groups without `modem=` are the SIP
// provider's and are skipped here.
ModemLinesFile parseModemLines(const QString& text);

// Reads the modem lines of $XDG_CONFIG_HOME/Kestrin/lines.ini; none when there is no file.
ModemLinesFile loadModemLines();

}  // namespace platform::telephony::modem
