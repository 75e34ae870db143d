#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>

namespace platform::desktop {
class FolderWatcher;
}

namespace kestrin {

// One message file as the store knows it. The listing gives only the name; what needs the file
// itself is read on first use, for the rows a window shows or sorts by, and kept until the file
// changes, so that a folder of thousands of messages costs one listing at start.
struct MessageEntry {
    QString fileName;  // bare name, "<time>,<name>,<number>.wav"

    // When the message came, in milliseconds since the epoch (-1: unknown): the time its name
    // starts with, else the file's modification time.
    qint64 receivedMs() const;
    QDateTime received() const { return QDateTime::fromMSecsSinceEpoch(receivedMs()); }
    // None: the file cannot be read as WAV. Beyond 24 days (2^31 ms), to the nearest second.
    std::optional<qint64> lengthMs() const;
    // The caller's name and number as the list shows them (plain text).
    const QString& callerName() const;
    const QString& callerNumber() const;

    // The file, for the reads above.
    QString path() const { return *folderPrefix + fileName; }
    const QString* folderPrefix = nullptr;  // the store's folder and a "/", shared by every entry
    // When the store learnt of it since it last read the whole folder; rows are in this order.
    quint32 serial = 0;

  private:
    // What was read, kept small: a folder may hold tens of thousands of entries, and most are
    // never shown. The members are in the order that leaves no gap between them, so that an
    // entry fits a 64-byte allocation.
    static constexpr qint32 kUnreadLength = std::numeric_limits<qint32>::min();
    static constexpr qint32 kNotWave = kUnreadLength + 1;
    static constexpr qint64 kUnreadTime = std::numeric_limits<qint64>::min();
    // Milliseconds, or minus whole seconds for a length beyond what milliseconds hold here.
    mutable qint32 length_ = kUnreadLength;
    mutable qint64 received_ = kUnreadTime;
    mutable std::unique_ptr<const std::pair<QString, QString>> caller_;
    void readCaller() const;
};
static_assert(sizeof(void*) != 8 || sizeof(MessageEntry) <= 56, "an entry fits 64 bytes of heap");

// The messages waiting in the message folder, kept up to date from the folder's change
// notifications: each change touches the one file it names, so neither the count nor a list of
// thousands of messages is read again per message. The count panel, the tray and the Messages
// window all read this one store.
//
// A message is an ordinary, visible file whose name ends in ".wav" in any letter case, as the
// folder listing of the message playback counts them (hidden files, such as a WAV being written
// under its temporary name, and set-aside ".bad" files are not messages).
//
// Rows are in the order the store learnt of the files; views sort as they like. Each change is
// announced before and after it happens, so a model can follow it row by row. An entry stays
// at one address while its file stays (a file written again is read anew in the same entry),
// so a model may hold entries rather than copies of them.
//
// GUI thread only.
class MessageStore : public QObject {
    Q_OBJECT
  public:
    explicit MessageStore(QString folder, QObject* parent = nullptr);
    ~MessageStore() override;

    const QString& folder() const { return folder_; }
    int count() const { return static_cast<int>(entries_.size()); }
    // The entries in row order, each as a const MessageEntry&.
    auto entries() const {
        return entries_ | std::views::transform(
                              [](const std::unique_ptr<MessageEntry>& e) -> const MessageEntry& {
                                  return *e;
                              });
    }
    const MessageEntry& at(int row) const { return *entries_.at(static_cast<size_t>(row)); }
    int indexOf(const QString& fileName) const;
    QString path(const QString& fileName) const;

    // Takes in every change the folder has seen until now (the notifications otherwise arrive
    // through the event loop). Without a working watch (the folder was missing or went away),
    // reads the whole folder again and watches it anew when it is back.
    void sync();

    // Whether the folder's changes are being followed.
    bool watching() const;

    // Whether a bare file name is a message's.
    static bool isMessageName(const QString& fileName);

    // The folder's other files at its last full listing, hidden ones included (such as a save
    // cut off before its rename), so that start-up need not list thousands of names twice.
    const QStringList& otherNames() const { return otherNames_; }

  signals:
    void aboutToInsert(int row);
    void inserted(int row);
    void aboutToRemove(int row);
    void removed(int row);
    void entryChanged(int row);
    void aboutToReset();
    void reset();
    void countChanged(int count);

  private:
    void watch();
    void reload();
    void readAgain();
    void fileChanged(const QString& fileName);
    void fileRemoved(const QString& fileName);
    std::unique_ptr<MessageEntry> entry(const QString& fileName, quint32 serial) const;
    void setCount();

    QString folder_;
    QString prefix_;  // the folder and a "/": a file's path is this and its name
    // Each entry on its own, so that a removal moves pointers, not entries; in a deque, so that
    // a message that comes at the end moves none, and one that goes moves the shorter side.
    std::deque<std::unique_ptr<MessageEntry>> entries_;
    QStringList otherNames_;
    // Each name's serial: a row is found by a binary search over the serials, which a removal
    // leaves as they are, so no later row is renumbered.
    QHash<QString, quint32> serials_;
    quint32 nextSerial_ = 0;
    platform::desktop::FolderWatcher* watcher_ = nullptr;
    int lastCount_ = -1;
    bool lost_ = false;  // the watch missed changes (the folder went, or too many came at once)
};

}  // namespace kestrin
