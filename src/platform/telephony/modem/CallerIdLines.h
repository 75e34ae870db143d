#pragma once

#include <QString>
#include <optional>

namespace platform::telephony::modem {

// What the modem's formatted caller-ID lines (DATE, TIME, NMBR, NAME) said about the caller.
// A field the line did not send stays empty.
struct ModemCallerId {
    QString name;
    QString number;
    bool any() const { return !name.isEmpty() || !number.isEmpty(); }
};

// Reads one line of the modem's output as caller-ID ("NMBR = 5551234", "NAME=ALICE", with or
// without spaces around '='). "O" stands for out of area and "P" for private (withheld). False
// when the line is no caller-ID line for the name or number (DATE and TIME are read and dropped).
bool readCallerIdLine(const QString& line, ModemCallerId& id);

}  // namespace platform::telephony::modem
