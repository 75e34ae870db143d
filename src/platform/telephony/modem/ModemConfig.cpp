#include "platform/telephony/modem/ModemConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::ModemConfig)
};

struct Group {
    ModemLineConfig line;
    bool modem = false;
    bool named = false;
    QString title;
    QStringList problems;
};

QString readKey(Group& g, const QString& key, const QString& value) {
    if (key == QLatin1String("modem")) {
        if (!value.startsWith(QLatin1Char('/')))
            return Text::tr("not a device path such as /dev/ttyACM0");
        g.modem = true;
        g.line.device = value;
    } else if (key == QLatin1String("name")) {
        if (value.isEmpty()) return Text::tr("the name is empty");
        g.line.name = value;
        g.named = true;
    } else if (key == QLatin1String("init")) {
        // Only AT commands, one after another (';' is the comment sign of the file).
        static const QRegularExpression at(QStringLiteral("^AT[\\x20-\\x7E]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
        for (const QString& c : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!at.match(c).hasMatch()) return Text::tr("not AT commands such as ATM0 ATL1");
            g.line.init << c;
        }
    } else if (key == QLatin1String("country")) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{2}$"));
        if (!hex.match(value).hasMatch())
            return Text::tr("not a T.35 country code of two hex digits, such as B5");
        g.line.country = value.toUpper();
    } else if (key == QLatin1String("ring_timeout")) {
        bool ok = false;
        const double s = value.toDouble(&ok);
        if (!ok || s < 0.1 || s > 60) return Text::tr("not a number of seconds from 0.1 to 60");
        g.line.ringTimeoutMs = static_cast<int>(s * 1000);
    }
    return {};
}
}  // namespace

ModemLinesFile parseModemLines(const QString& text) {
    ModemLinesFile file;
    std::vector<Group> groups;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString row = rows[i].trimmed();
        if (row.isEmpty() || row.startsWith(QLatin1Char(';')) || row.startsWith(QLatin1Char('#')))
            continue;
        if (row.startsWith(QLatin1Char('[')) && row.endsWith(QLatin1Char(']'))) {
            groups.emplace_back();
            groups.back().title = row.mid(1, row.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        if (eq < 0 || groups.empty()) continue;  // the SIP reader reports those
        const QString key = row.left(eq).trimmed().toLower();
        QString value = row.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (const QString fault = readKey(groups.back(), key, value); !fault.isEmpty())
            groups.back().problems
                << Text::tr("line %1, key \"%2\": %3").arg(i + 1).arg(key, fault);
    }
    for (auto& g : groups) {
        if (!g.modem) continue;
        if (!g.named) g.line.name = g.title;
        file.problems << g.problems;
        file.lines.push_back(g.line);
    }
    return file;
}

ModemLinesFile loadModemLines() {
    QFile f(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Kestrin/lines.ini"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    ModemLinesFile file = parseModemLines(QString::fromUtf8(f.readAll()));
    if (!file.problems.isEmpty()) file.lines.clear();
    return file;
}

}  // namespace platform::telephony::modem
