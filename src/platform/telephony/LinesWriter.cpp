/*
 * Edits INI-style text as a list of rows and puts the result on disk. Splitting at line feeds and
 * joining with them again gives back the same text, so an edit touches only its own rows. The
 * editing methods look a group up through span() and work inside the row range it returns. A
 * carriage return stays part of its row, and new rows copy one from a row already there.
 * writeLinesFile() then replaces the file only while it still holds the bytes the caller read
 * earlier.
 */
#include "platform/telephony/LinesWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/desktop/OwnerOnly.h"

namespace platform::telephony {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::LinesWriter)
};

bool isComment(const QString& trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) ||
           trimmed.startsWith(QLatin1Char('#'));
}

bool isHeader(const QString& trimmed) {
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

// Keys compare in lower case, unlike group titles. A row without `=` gives the whole row as its
// key, so set() looks for the `=` itself, while remove() also drops such a bare key.
QString keyOf(const QString& trimmed) {
    return trimmed.section(QLatin1Char('='), 0, 0).trimmed().toLower();
}

bool oneRow(const QString& s) {
    return !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
}

// The readers trim a value and take off one pair of double quotes: a value that would lose
// something that way is written in quotes.
QString written(const QString& value) {
    // The value `"Bob"` is stored as `""Bob""`, so that losing one pair gives it back; a lone
    // quote or one inside the value needs nothing.
    const bool quoted =
        value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    if (quoted || value != value.trimmed()) return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}
}  // namespace

LinesText::LinesText(const QString& text) : rows_(text.split(QLatin1Char('\n'))) {}

// The first group with this title counts. With its header on row 4 and the next header on row 9
// the result is {4, 9}, so its keys lie on rows 5 to 8. Without a match `first` is -1, which
// callers must test before they use the range.
std::pair<qsizetype, qsizetype> LinesText::span(const QString& title) const {
    qsizetype first = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const QString row = rows_[i].trimmed();
        if (!isHeader(row)) continue;
        if (first >= 0) return {first, i};
        if (row.mid(1, row.size() - 2).trimmed() == title) first = i;
    }
    return {first, rows_.size()};
}

// Starting from the header makes a group without keys yield its header row: set() then inserts
// right below it.
qsizetype LinesText::lastKeyRow(std::pair<qsizetype, qsizetype> s) const {
    qsizetype last = s.first;
    for (qsizetype i = s.first + 1; i < s.second; ++i)
        if (!isComment(rows_[i].trimmed())) last = i;
    return last;
}

QString LinesText::ending(qsizetype row) const {
    return rows_[row].endsWith(QLatin1Char('\r')) ? QStringLiteral("\r") : QString();
}

bool LinesText::set(const QString& group, const QString& key, const QString& value) {
    const auto s = span(group);
    // A line break would split the row in two, and keyOf() cuts at the first `=`, so a key
    // containing one could not be found again.
    if (s.first < 0 || !oneRow(value) || !oneRow(key) || key.contains(QLatin1Char('=')))
        return false;
    for (qsizetype i = s.second - 1; i > s.first; --i) {
        const QString& row = rows_[i];
        qsizetype start = row.indexOf(QLatin1Char('='));
        if (start < 0 || isComment(row.trimmed()) || keyOf(row) != key.toLower()) continue;
        // The key as the owner spelled it, and the spacing after the `=`.
        ++start;
        // The old value starts after this spacing: `Port = 80` set to 90 keeps `Port = ` and
        // becomes `Port = 90`.
        while (start < row.size() && (row[start] == QLatin1Char(' ') || row[start] == '\t'))
            ++start;
        rows_[i] = row.left(start) + written(value) + ending(i);
        return true;
    }
    rows_.insert(lastKeyRow(s) + 1, key + QLatin1Char('=') + written(value) + ending(s.first));
    return true;
}

void LinesText::remove(const QString& group, const QString& key) {
    const auto s = span(group);
    if (s.first < 0) return;
    // From the bottom up, so that removing a row does not shift those still to be looked at. Every
    // duplicate goes, or an earlier one would take effect.
    for (qsizetype i = s.second - 1; i > s.first; --i) {
        const QString row = rows_[i].trimmed();
        if (!isComment(row) && keyOf(row) == key.toLower()) rows_.removeAt(i);
    }
}

bool LinesText::addGroup(const QString& title) {
    // span() trims the title it finds between the brackets, so one with outer blanks could not be
    // found again.
    if (title.isEmpty() || title != title.trimmed() || !oneRow(title) ||
        title.contains(QLatin1Char(']')) || title.contains(QLatin1Char('[')) || hasGroup(title))
        return false;
    const QString end = ending(0);
    if (!rows_.last().isEmpty()) rows_.append(QString());  // now it ends with a line break
    // A blank row between the last group and the new one.
    if (rows_.size() > 1 && !rows_[rows_.size() - 2].trimmed().isEmpty()) {
        // The empty last row becomes the blank one and a new last row takes the header: `a=1` and
        // an empty row end up as `a=1`, blank, `[title]` and an empty row.
        rows_.last() = end;
        rows_.append(QString());
    }
    rows_.last() = QLatin1Char('[') + title + QLatin1Char(']') + end;
    rows_.append(QString());
    return true;
}

void LinesText::removeGroup(const QString& title) {
    const auto s = span(title);
    if (s.first < 0) return;
    // Both ends count, hence the 1: header on row 4 and last key on row 6 removes 3 rows.
    rows_.remove(s.first, lastKeyRow(s) - s.first + 1);
}

LinesWrite writeLinesFile(const QString& path, const std::optional<QByteArray>& asRead,
                          const QString& text) {
    QFile now(path);
    if (now.exists()) {
        if (!now.open(QIODevice::ReadOnly)) return {LinesWrite::Failed, now.errorString()};
        // A file that exists now but did not when the text was read counts as changed too, as does
        // one that has gone since.
        if (!asRead || now.readAll() != *asRead) return {LinesWrite::ChangedMeanwhile, {}};
        now.close();
    } else if (asRead) {
        return {LinesWrite::ChangedMeanwhile, {}};
    }
    if (!QDir().mkpath(QFileInfo(path).path()))
        return {LinesWrite::Failed,
                Text::tr("cannot make the folder %1").arg(QFileInfo(path).path())};
    // QSaveFile gives the file it puts in place the mode of the one it replaces.
    desktop::makeOwnerOnly(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return {LinesWrite::Failed, out.errorString()};
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    out.write(text.toUtf8());
    if (!out.commit()) return {LinesWrite::Failed, out.errorString()};
    desktop::keepOwnerOnly(path);
    return {LinesWrite::Written, {}};
}

}  // namespace platform::telephony
