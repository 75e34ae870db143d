/*
 * Turns text into numbers: CInt16 builds on ReadNumber and throws where that returns none, while
 * IsNumeric matches the text against a pattern and converts nothing.
 */
#include "app/Conversions.h"

#include <QLocale>
#include <QRegularExpression>
#include <cfenv>
#include <cmath>

namespace kestrin {

std::optional<double> ReadNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    double v = QLocale().toDouble(t, &ok);
    // The user's locale comes first, so it decides a text both can read: "1,234" is 1.234 where
    // the comma is the decimal separator.
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

int16_t CInt16(const QString& text) {
    const auto v = ReadNumber(text);
    if (!v) throw ConversionError(text);
    // Round to nearest, halves to even: the default floating-point rounding mode.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(*v);
    std::fesetround(saved);
    // Checked after rounding: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and throws.
    if (r < -32768.0 || r > 32767.0) throw ConversionError(text);
    return static_cast<int16_t>(r);
}

bool IsNumeric(const QString& text) {
    const QString dp = QRegularExpression::escape(QLocale().decimalPoint());
    static thread_local QString cachedDp;
    static thread_local QRegularExpression re;
    if (cachedDp != dp) {
        cachedDp = dp;
        re = QRegularExpression(QStringLiteral("^\\s*[+-]?(\\d+(%1\\d*)?|%1\\d+)\\s*$").arg(dp));
    }
    return re.match(text).hasMatch();
}

}  // namespace kestrin
