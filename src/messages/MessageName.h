#pragma once

#include <QString>

namespace kestrin {

// The file name of a message: "<time>,<name>,<number>.wav". The parts go in as they came from
// the line, commas included (the name is read back as all between the first comma and the last),
// except that a "/", a NUL, a control character, an invisible format character (Unicode Cf:
// bidirectional overrides and the like) or a line or paragraph separator (Zl, Zp) becomes "-", so
// that caller-ID can neither change where the file goes nor make its name read differently from
// what it is. The whole name is kept within 255 bytes: the caller's name is cut (between code
// points) so that the time and the number stay whole.
QString MessageFileName(const QString& time, const QString& name, const QString& number);

// Caller-ID text as the screen shows it: a control character, an invisible format character
// (Unicode Cf) or a line or paragraph separator (Zl, Zp) becomes "-", as in the file name, so that
// a bidirectional override cannot make a label or a notification read differently from what the
// caller sent, nor a separator break it onto a second line.
QString InertCallerText(const QString& text);

// The time text with every "/" and ":" replaced by "-"; its length and every other character
// stay.
QString ReplaceTimeSeparators(QString text);

}  // namespace kestrin
