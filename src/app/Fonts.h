#pragma once

#include <QFont>
#include <QStringList>

namespace kestrin {

// The first of `families` the system has, else the closest face of the kind `hint` names.
QFont fontOrSubstitute(const QStringList& families, QFont::StyleHint hint, int points, bool bold);

// The face the windows' twip layouts are made for: a small 8-point sans serif.
QFont designFont();

}  // namespace kestrin
