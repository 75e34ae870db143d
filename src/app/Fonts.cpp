/*
 * Builds fonts from a list of families in order of preference, leaving the choice among them to
 * Qt's font matching.
 */
#include "app/Fonts.h"

namespace kestrin {

QFont fontOrSubstitute(const QStringList& families, QFont::StyleHint hint, int points, bool bold) {
    // The list must not be empty, as first() needs an element.
    QFont f(families.first(), points, bold ? QFont::Bold : QFont::Normal);
    f.setFamilies(families);
    f.setStyleHint(hint);
    return f;
}

QFont designFont() {
    return fontOrSubstitute(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
         QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")},
        QFont::SansSerif, 8, false);
}

}  // namespace kestrin
