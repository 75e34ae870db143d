#include "messages/MessageName.h"

namespace kestrin {

namespace {
constexpr qsizetype maxNameBytes = 255;

// Control characters, format characters (bidirectional overrides, zero-width joiners, tag
// characters: Unicode class Cf) and the line and paragraph separators (Zl, Zp) become "-", and
// "/" too where `slash` is set. Format characters are invisible, and a file manager that honours
// them shows "<time>,\u202Egnp.exe,1.wav" as ending in "exe.wav"; a separator breaks a label or
// a notification onto a second line.
QString replaceInvisible(const QString& s, bool slash) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t cp = s.at(i).unicode();
        qsizetype len = 1;
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            len = 2;
        }
        if ((slash && cp == U'/') || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) ||
            QChar::category(cp) == QChar::Other_Format ||
            QChar::category(cp) == QChar::Separator_Line ||
            QChar::category(cp) == QChar::Separator_Paragraph)
            out += QLatin1Char('-');
        else
            out += s.mid(i, len);
        i += len - 1;
    }
    return out;
}

// The longest start of `s` whose UTF-8 form fits in `room` bytes, cut between code points.
QString cutToBytes(const QString& s, qsizetype room) {
    QString cut;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype len = s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
        const QString cp = s.mid(i, len);
        const qsizetype n = cp.toUtf8().size();
        if (bytes + n > room) break;
        cut += cp;
        bytes += n;
        i += len;
    }
    return cut;
}
}  // namespace

QString InertCallerText(const QString& text) {
    return replaceInvisible(text, false);
}

QString ReplaceTimeSeparators(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
    return text;
}

QString MessageFileName(const QString& time, const QString& name, const QString& number) {
    const QString ext = QStringLiteral(".wav");
    QString t = replaceInvisible(time, true);
    QString n = replaceInvisible(name, true);
    QString num = replaceInvisible(number, true);
    auto bytes = [](const QString& s) { return s.toUtf8().size(); };
    const qsizetype room = maxNameBytes - bytes(ext) - 2;
    // The time and the number say when and who called back; the name gives way first. Only a
    // number too long for any name at all (a forged one) is cut, and the time last of all.
    if (bytes(t) + bytes(n) + bytes(num) > room) {
        t = cutToBytes(t, room);
        num = cutToBytes(num, room - bytes(t));
        n = cutToBytes(n, room - bytes(t) - bytes(num));
    }
    return t + QLatin1Char(',') + n + QLatin1Char(',') + num + ext;
}

}  // namespace kestrin
