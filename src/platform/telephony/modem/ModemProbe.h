#pragma once

#include <QString>
#include <QStringList>

namespace platform::telephony::modem {

// What a modem says of itself when asked, and whether a line can use it.
struct ModemReport {
    QString problem;  // why a line cannot use it, in words; empty when it can
    QString model;    // maker and model, as the modem gives them
    bool voice = false;
    bool callerId = false;
    QStringList compressions;  // as AT+VSM=? lists them
    QString compression;       // the one a line would take

    bool usable() const { return problem.isEmpty(); }
};

// Opens the modem at `device` as a line does (its UUCP lock first: a modem held by another
// program is left alone), asks it what it is (identity, voice mode, caller ID, voice
// compressions), puts it back in data mode and closes it. Blocks for a few seconds at most:
// call it off the GUI thread.
ModemReport probeModem(const QString& device, int answerTimeoutMs = 2000);

// The devices that may be modems, the stable names first: /dev/serial/by-id/*, then
// /dev/ttyACM* and /dev/ttyUSB*.
QStringList modemDevices();

}  // namespace platform::telephony::modem
