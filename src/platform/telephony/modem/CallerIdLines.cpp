/*
 * Collects a caller's name and number from modem output, one line per call. readCallerIdLine()
 * splits the line at its first `=`, has valueOf() tidy the value and stores it in the field the
 * key names, so a repeated key overwrites the earlier value.
 */
#include "platform/telephony/modem/CallerIdLines.h"

#include <QCoreApplication>

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::CallerIdLines)
};

// Longer values than a caller-ID line can carry are cut: the line is outside input.
constexpr qsizetype kMaxField = 64;

QString valueOf(const QString& raw) {
    const QString v = raw.trimmed().left(kMaxField);
    // Only a value that is exactly this one letter is a code; a name like `Otto` passes through.
    if (v == QLatin1String("O")) return Text::tr("OUT OF AREA");
    if (v == QLatin1String("P")) return Text::tr("PRIVATE");
    QString printable;
    for (QChar c : v)
        if (c.isPrint()) printable += c;
    return printable;
}
}  // namespace

bool readCallerIdLine(const QString& line, ModemCallerId& id) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    const QString key = line.left(eq).trimmed().toUpper();
    const QString value = valueOf(line.mid(eq + 1));
    if (key == QLatin1String("NMBR")) {
        id.number = value;
        return true;
    }
    if (key == QLatin1String("NAME")) {
        id.name = value;
        return true;
    }
    return false;
}

}  // namespace platform::telephony::modem
