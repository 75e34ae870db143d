#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace kestrin {

// The format of the time text a message's name starts with: the locale's short date, a blank,
// and its long time without the time-zone name (which has no place in a file name).
QString timeStampFormat(const QLocale& locale = QLocale());

// When the message named `fileName` came, as its name says: its time text (up to the first
// comma) read as the locale writes it, with the separators the file name replaced. None where
// the name does not start with such a time, as for a file copied in by hand; the file's own time
// then serves. A two-digit year is taken in the century that puts it no more than a year ahead.
std::optional<QDateTime> timeFromMessageName(const QString& fileName,
                                             const QLocale& locale = QLocale());

}  // namespace kestrin
