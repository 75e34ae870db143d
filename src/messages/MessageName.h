#pragma once

#include <QString>

namespace kestrin {

// The file name of a message: "<time>,<name>,<number>.wav". The parts go in as they came from
// the line, commas included (the name is read back by splitting at commas), except that a "/",
// a NUL or a control character becomes "-", so that caller-ID can never change where the file
// goes; and the whole name is kept within 255 bytes (cut on a UTF-8 boundary, ".wav" kept).
QString MessageFileName(const QString& time, const QString& name, const QString& number);

// The time text with every "/" and ":" replaced by "-"; its length and every other character
// stay.
QString ReplaceTimeSeparators(QString text);

}  // namespace kestrin
