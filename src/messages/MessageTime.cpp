#include "messages/MessageTime.h"

#include <QRegularExpression>
#include <vector>

#include "messages/MessageInfo.h"
#include "messages/MessageName.h"

namespace kestrin {

QString timeStampFormat(const QLocale& locale) {
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(zone);
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time.trimmed();
}

namespace {

// A text as it stands in a file name: the time's separators and any invisible character
// replaced, as writing the name replaces them.
QString asInName(const QString& text) {
    return InertCallerText(ReplaceTimeSeparators(text));
}

// One piece of a date-time format.
struct Token {
    enum Kind { Literal, Day, Month, MonthName, Year, Hour, Hour24, Minute, Second, AmPm, Other };
    Kind kind;
    int width = 0;  // the pattern letter's count
    QString text;   // a literal as it stands in a file name; a field as the format writes it
};

// A format read once into its pieces; the names of a message folder are read against it.
// Dates written with pieces this reader does not know (a weekday's name) are read by QLocale,
// which is right but slower by far.
struct Format {
    std::vector<Token> tokens;
    bool known = true;
    QString qtFormat;                // the format with its literals as they stand in a file name
    std::vector<QString> months[2];  // short and long month names, as in a file name
    QString am, pm;
};

Token field(QChar letter, int count) {
    const QString text(count, letter);
    switch (letter.unicode()) {
        case 'd':
            return {count <= 2 ? Token::Day : Token::Other, count, text};
        case 'M':
            return {count <= 2   ? Token::Month
                    : count <= 4 ? Token::MonthName
                                 : Token::Other,
                    count, text};
        case 'y':
            return {count == 2 || count == 4 ? Token::Year : Token::Other, count, text};
        case 'h':
            return {count <= 2 ? Token::Hour : Token::Other, count, text};
        case 'H':
            return {count <= 2 ? Token::Hour24 : Token::Other, count, text};
        case 'm':
            return {count <= 2 ? Token::Minute : Token::Other, count, text};
        case 's':
            return {count <= 2 ? Token::Second : Token::Other, count, text};
        default:
            return {Token::Other, count, text};
    }
}

void addLiteral(Format& f, const QString& text) {
    if (text.isEmpty()) return;
    const QString inName = asInName(text);
    if (!f.tokens.empty() && f.tokens.back().kind == Token::Literal)
        f.tokens.back().text += inName;
    else
        f.tokens.push_back({Token::Literal, 0, inName});
    f.qtFormat += QLatin1Char('\'') +
                  QString(inName).replace(QLatin1Char('\''), QLatin1String("''")) +
                  QLatin1Char('\'');
}

Format compile(const QLocale& locale, const QString& format) {
    Format f;
    const QString letters = QStringLiteral("dMyhHmszt");
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            QString text;
            qsizetype j = i + 1;
            for (; j < format.size(); ++j) {
                if (format.at(j) != QLatin1Char('\'')) {
                    text += format.at(j);
                } else if (j + 1 < format.size() && format.at(j + 1) == QLatin1Char('\'')) {
                    text += QLatin1Char('\'');
                    ++j;
                } else {
                    break;
                }
            }
            addLiteral(f, j == i + 1 && j < format.size() ? QStringLiteral("'") : text);
            i = j + 1;
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            const bool pair = i + 1 < format.size() && (format.at(i + 1) == QLatin1Char('p') ||
                                                        format.at(i + 1) == QLatin1Char('P'));
            const qsizetype n = pair ? 2 : 1;
            f.tokens.push_back({Token::AmPm, static_cast<int>(n), format.mid(i, n)});
            f.qtFormat += format.mid(i, n);
            i += n;
        } else if (letters.contains(c)) {
            qsizetype n = 1;
            while (i + n < format.size() && format.at(i + n) == c) ++n;
            f.tokens.push_back(field(c, static_cast<int>(n)));
            if (f.tokens.back().kind == Token::Other) f.known = false;
            f.qtFormat += f.tokens.back().text;
            i += n;
        } else {
            addLiteral(f, QString(c));
            ++i;
        }
    }
    for (int m = 1; m <= 12; ++m) {
        f.months[0].push_back(asInName(locale.monthName(m, QLocale::ShortFormat)));
        f.months[1].push_back(asInName(locale.monthName(m, QLocale::LongFormat)));
    }
    f.am = asInName(locale.amText());
    f.pm = asInName(locale.pmText());
    return f;
}

const Format& formatFor(const QLocale& locale) {
    // Asked once per name, for thousands of names in a row: the locale is compared, not its
    // format made again.
    thread_local std::optional<QLocale> cachedLocale;
    thread_local Format cached;
    if (cachedLocale != locale) {
        cached = compile(locale, timeStampFormat(locale));
        cachedLocale = locale;
    }
    return cached;
}

// Digits of any script, as the locale writes them.
std::optional<int> number(const QString& text, qsizetype& at, int minDigits, int maxDigits) {
    int value = 0;
    int n = 0;
    while (n < maxDigits && at < text.size() && text.at(at).isDigit()) {
        value = value * 10 + text.at(at).digitValue();
        ++at;
        ++n;
    }
    if (n < minDigits) return std::nullopt;
    return value;
}

// The longest of `names` that stands at `at` (1-based position in the list), or 0.
int longestAt(const QString& text, qsizetype at, const std::vector<QString>& names) {
    int best = 0;
    qsizetype bestLength = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (!name.isEmpty() && name.size() > bestLength &&
            QStringView(text).mid(at).startsWith(name, Qt::CaseInsensitive)) {
            best = static_cast<int>(i) + 1;
            bestLength = name.size();
        }
    }
    return best;
}

std::optional<QDateTime> read(const Format& f, const QString& text) {
    int day = -1, month = -1, year = -1, hour = 0, minute = 0, second = 0;
    bool twoDigitYear = false;
    std::optional<bool> pm;
    qsizetype at = 0;
    for (const Token& t : f.tokens) {
        std::optional<int> v;
        switch (t.kind) {
            case Token::Literal:
                if (!QStringView(text).mid(at).startsWith(t.text)) return std::nullopt;
                at += t.text.size();
                continue;
            case Token::MonthName: {
                const auto& names = f.months[t.width == 3 ? 0 : 1];
                month = longestAt(text, at, names);
                if (month == 0) return std::nullopt;
                at += names[static_cast<size_t>(month - 1)].size();
                continue;
            }
            case Token::AmPm: {
                const int which = longestAt(text, at, {f.am, f.pm});
                if (which == 0) return std::nullopt;
                pm = which == 2;
                at += (which == 1 ? f.am : f.pm).size();
                continue;
            }
            case Token::Year:
                v = number(text, at, t.width, t.width);
                twoDigitYear = t.width == 2;
                if (v) year = *v;
                break;
            default:
                // A one-letter field has one digit or two; a two-letter field has two.
                v = number(text, at, t.width, 2);
                if (!v) break;
                if (t.kind == Token::Day) day = *v;
                if (t.kind == Token::Month) month = *v;
                if (t.kind == Token::Hour || t.kind == Token::Hour24) hour = *v;
                if (t.kind == Token::Minute) minute = *v;
                if (t.kind == Token::Second) second = *v;
                break;
        }
        if (!v) return std::nullopt;
    }
    if (at != text.size() || day < 0 || month < 0 || year < 0) return std::nullopt;
    if (pm) {
        if (hour < 1 || hour > 12) return std::nullopt;
        hour = hour % 12 + (*pm ? 12 : 0);
    }
    if (twoDigitYear) {
        year += 2000;
        if (QDate(year, month, day) > QDate::currentDate().addYears(1)) year -= 100;
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime when(date, time);
    if (!when.isValid()) return std::nullopt;
    return when;
}

}  // namespace

std::optional<QDateTime> timeFromMessageName(const QString& fileName, const QLocale& locale) {
    const std::optional<QString> text = readMessageInfo(fileName).time;
    if (!text || text->isEmpty()) return std::nullopt;
    const Format& f = formatFor(locale);
    if (f.known) return read(f, *text);
    const QDateTime when = locale.toDateTime(*text, f.qtFormat);
    if (!when.isValid()) return std::nullopt;
    return when;
}

}  // namespace kestrin
