#include "messages/MessageName.h"

namespace kestrin {

namespace {
constexpr int maxNameBytes = 255;

QString safeForFileName(QString s) {
    for (QChar& c : s)
        if (c == QLatin1Char('/') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('-');
    return s;
}
}  // namespace

QString ReplaceTimeSeparators(QString text) {
    text.replace(QLatin1Char('/'), QLatin1Char('-'));
    text.replace(QLatin1Char(':'), QLatin1Char('-'));
    return text;
}

QString MessageFileName(const QString& time, const QString& name, const QString& number) {
    const QString ext = QStringLiteral(".wav");
    QString stem = safeForFileName(time + QLatin1Char(',') + name + QLatin1Char(',') + number);
    const int room = maxNameBytes - static_cast<int>(ext.toUtf8().size());
    if (stem.toUtf8().size() > room) {
        // Keep whole code points while their UTF-8 form fits.
        QString cut;
        int bytes = 0;
        for (int i = 0; i < stem.size();) {
            const int len = stem.at(i).isHighSurrogate() && i + 1 < stem.size() ? 2 : 1;
            const QString cp = stem.mid(i, len);
            const int n = static_cast<int>(cp.toUtf8().size());
            if (bytes + n > room) break;
            cut += cp;
            bytes += n;
            i += len;
        }
        stem = cut;
    }
    return stem + ext;
}

}  // namespace kestrin
