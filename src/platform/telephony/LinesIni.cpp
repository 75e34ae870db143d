/*
 * Splits the text of lines.ini into groups and keys, and turns single values into numbers and
 * flags. A bad row does not stop the reading: it becomes a text in problems and the next row is
 * tried. The value readers likewise return their fault as text, which keyProblem can join to the
 * row and key. Which keys exist and what they mean is left to the callers.
 */
#include "platform/telephony/LinesIni.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace platform::telephony {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::LinesIni)
};

// Takes off one pair of quotes. The length check keeps a lone quote mark as it is, while two quote
// marks alone give an empty value.
QString unquote(QString v) {
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}
}  // namespace

// Compares exactly, so the name must be passed in lower case, as tokeniseLines stores it.
bool IniGroup::has(const QString& key) const {
    for (const IniKey& k : keys)
        if (k.key == key) return true;
    return false;
}

IniRows tokeniseLines(const QString& text) {
    IniRows out;
    const QStringList rows = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        // Trimming also removes the carriage return of files with Windows line ends.
        const QString row = rows[i].trimmed();
        // Comment signs count only at the start of a row; a ; or # further on stays part of the
        // value.
        if (row.isEmpty() || row.startsWith(QLatin1Char(';')) || row.startsWith(QLatin1Char('#')))
            continue;
        if (row.startsWith(QLatin1Char('[')) && row.endsWith(QLatin1Char(']'))) {
            out.groups.push_back({number, row.mid(1, row.size() - 2).trimmed(), {}});
            continue;
        }
        // Only the first = divides the row, so "key=a=b" gives the value "a=b".
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        if (eq < 0) {
            out.problems << Text::tr("line %1: neither a [group] nor a key=value").arg(number);
            continue;
        }
        // Trimmed before unquoting, so spaces inside the quotes survive.
        IniKey key{number, row.left(eq).trimmed().toLower(), unquote(row.mid(eq + 1).trimmed())};
        if (out.groups.empty())
            out.problems << keyProblem(key, Text::tr("comes before the first [group]"));
        else
            out.groups.back().keys.push_back(std::move(key));
    }
    return out;
}

QString keyProblem(const IniKey& key, const QString& what) {
    return Text::tr("line %1, key \"%2\": %3").arg(key.row).arg(key.key, what);
}

Fault readPort(const QString& text, uint16_t& out) {
    bool ok = false;
    const uint v = text.toUInt(&ok);
    // On a fault the caller's port keeps its old value.
    if (!ok || v == 0 || v > 65535) return Text::tr("the port is not a number from 1 to 65535");
    out = static_cast<uint16_t>(v);
    return std::nullopt;
}

Fault readSeconds(const QString& text, double lo, double hi, int& outMs) {
    bool ok = false;
    const double s = text.toDouble(&ok);
    // Written as a negated range test so that "nan", which compares false with everything, is
    // refused too.
    if (!ok || !(s >= lo && s <= hi))
        return Text::tr("not a number of seconds from %1 to %2").arg(lo).arg(hi);
    // Cuts off fractions of a millisecond: 1.5 gives 1500, 0.0015 gives 1.
    outMs = static_cast<int>(s * 1000);
    return std::nullopt;
}

Fault readRange(const QString& text, uint min, uint max, uint& lo, uint& hi) {
    const QStringList range = text.split(QLatin1Char('-'));
    bool ok1 = false, ok2 = false;
    // With any other number of parts, as in "10-20-30", both flags stay false and the value is
    // refused. Note that lo and hi may already be overwritten when a fault is returned.
    if (range.size() == 2) {
        lo = range[0].trimmed().toUInt(&ok1);
        hi = range[1].trimmed().toUInt(&ok2);
    }
    if (!ok1 || !ok2 || lo < min || lo > hi || hi > max)
        return Text::tr("not a range such as %1-%2 within %1 to %2").arg(min).arg(max);
    return std::nullopt;
}

Fault readYesNo(const QString& text, bool& out) {
    // Any mix of capitals is taken, but not other words such as "true" or "1".
    const QString v = text.toLower();
    if (v != QLatin1String("yes") && v != QLatin1String("no"))
        return Text::tr("neither yes nor no");
    out = v == QLatin1String("yes");
    return std::nullopt;
}

Fault noSuchKey() {
    return Text::tr("no such key");
}

// Only builds the path; it neither creates the folder nor checks that the file exists.
QString linesIniPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kestrin/lines.ini");
}

}  // namespace platform::telephony
