#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace platform::telephony {

// lines.ini as the owner wrote it, changed one row at a time: every row that is not changed
// stays as it was, byte for byte — comments, blank rows, keys this program does not know, the
// order, the spacing around `=`, the line endings.
class LinesText {
  public:
    explicit LinesText(const QString& text = {});

    QString text() const { return rows_.join(QLatin1Char('\n')); }
    bool hasGroup(const QString& title) const { return span(title).first >= 0; }

    // Sets the key in the group: on the row where the group has it (the last, which is the one
    // the readers take), else on a new row after the group's last key. False, and nothing
    // changed, when there is no such group or the value would not stay on one row.
    bool set(const QString& group, const QString& key, const QString& value);
    void remove(const QString& group, const QString& key);
    // A new [title] at the end of the file; false when it exists or cannot be a title.
    bool addGroup(const QString& title);
    // The group's header and rows up to its last key; what follows that (often the comment
    // above the next group) stays.
    void removeGroup(const QString& title);

  private:
    // The group's rows: its header, and the end of its span (the next header or the end).
    std::pair<qsizetype, qsizetype> span(const QString& title) const;
    // Its last row that holds a key, or its header.
    qsizetype lastKeyRow(std::pair<qsizetype, qsizetype> span) const;
    QString ending(qsizetype row) const;

    QStringList rows_;
};

// The outcome of writing lines.ini.
struct LinesWrite {
    enum Outcome { Written, ChangedMeanwhile, Failed } outcome = Failed;
    QString error;  // why it failed, in words
};

// Puts `text` in place of the file at `path` in one step (a reader never sees half a file),
// readable and writable by the owner only (it may hold passwords). `asRead` is what the file
// held when the text to change was read from it (nothing when it did not exist): a file that
// holds anything else now was edited meanwhile, and is left as it is.
LinesWrite writeLinesFile(const QString& path, const std::optional<QByteArray>& asRead,
                          const QString& text);

}  // namespace platform::telephony
