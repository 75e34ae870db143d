/*
 * Turns the modem groups of the lines.ini text into line configurations. tokeniseLines splits the
 * text, parseModemLines makes one entry per modem group, and readKey checks a value before storing
 * it. A bad key does not stop the parsing: its fault is noted and the next key is read, so the
 * owner gets the faults together. loadModemLines then uses the lines only when no fault was found.
 */
#include "platform/telephony/modem/ModemConfig.h"

#include "platform/telephony/LinesIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemConfig)
};

// Returns nothing when the key was taken, else the fault in words.
Fault readKey(ModemLineConfig& line, const QString& key, const QString& value) {
    if (key == QLatin1String("modem")) {
        if (!value.startsWith(QLatin1Char('/')))
            return Text::tr("not a device path such as /dev/ttyACM0");
        line.device = value;
    } else if (key == QLatin1String("name")) {
        if (value.isEmpty()) return Text::tr("the name is empty");
        line.name = value;
    } else if (key == QLatin1String("init")) {
        // Only AT commands, one after another (';' is the comment sign of the file).
        static const QRegularExpression at(QStringLiteral("^AT[\\x20-\\x7E]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
        // "ATM0 ATL1" becomes two commands; an empty value adds none.
        for (const QString& c : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!at.match(c).hasMatch()) return Text::tr("not AT commands such as ATM0 ATL1");
            line.init << c;
        }
    } else if (key == QLatin1String("country")) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{2}$"));
        if (!hex.match(value).hasMatch())
            return Text::tr("not a T.35 country code of two hex digits, such as B5");
        line.country = value.toUpper();
    } else if (key == QLatin1String("ring_timeout")) {
        return readSeconds(value, 0.1, 60, line.ringTimeoutMs);
    } else {
        return noSuchKey();
    }
    return std::nullopt;
}
}  // namespace

ModemLinesFile parseModemLines(const QString& text) {
    // Rows outside any line are the SIP reader's to report: the owner hears of them once.
    ModemLinesFile file;
    for (const IniGroup& group : tokeniseLines(text).groups) {
        if (!group.isModem()) continue;
        ModemLineConfig& line = file.lines.emplace_back();
        line.group = group.title;
        // Stands until a name key replaces it.
        line.name = group.title;
        for (const IniKey& key : group.keys)
            if (auto fault = readKey(line, key.key, key.value))
                file.problems << keyProblem(key, *fault);
    }
    return file;
}

ModemLinesFile loadModemLines() {
    QFile f(linesIniPath());
    // A file that cannot be opened gives no lines and no problem.
    if (!f.open(QIODevice::ReadOnly)) return {};
    ModemLinesFile file = parseModemLines(QString::fromUtf8(f.readAll()));
    // One bad key in any modem group drops the lines of them all; the problems stay for the caller
    // to show.
    if (!file.problems.isEmpty()) file.lines.clear();
    return file;
}

}  // namespace platform::telephony::modem
