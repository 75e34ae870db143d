#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ranges>
#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop/FolderWatcher.h"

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
// The first listing can run on a thread of its own (FirstListing::Ahead), so that the program
// serves calls while a large folder is read: what needs the messages waits for it with
// whenListed(); a question put to the store before then waits for the listing, so every answer
// is the folder's as if it had been read at once. Made and used on the GUI thread only.
class MessageStore : public QObject {
    Q_OBJECT
  public:
    enum class FirstListing {
        Now,    // before the constructor returns
        Ahead,  // on a thread of its own, begun by the constructor
    };

    explicit MessageStore(QString folder, QObject* parent = nullptr,
                          FirstListing first = FirstListing::Now);
    ~MessageStore() override;

    // Whether the first listing is in; never waits for it.
    bool listed() const;
    // Runs `f` once the first listing is in: at once where it is (and nothing else waits for
    // it), else from the event loop when it comes, in the order asked, while `context` lives.
    void whenListed(QObject* context, std::function<void()> f);
    // Whether any message is waiting. Never waits for the first listing: until it is in, the
    // folder is read up to its first message.
    bool anyWaiting() const;

    const QString& folder() const { return folder_; }
    int count() const {
        settle();
        return static_cast<int>(entries_.size());
    }
    // Whether a message of this bare file name is waiting.
    bool contains(const QString& fileName) const {
        settle();
        return serials_.contains(fileName);
    }
    // The entries in row order, each as a const MessageEntry&.
    auto entries() const {
        settle();
        return entries_ | std::views::transform(
                              [](const std::unique_ptr<MessageEntry>& e) -> const MessageEntry& {
                                  return *e;
                              });
    }
    const MessageEntry& at(int row) const {
        settle();
        return *entries_.at(static_cast<size_t>(row));
    }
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
    const QStringList& otherNames() const {
        settle();
        return otherNames_;
    }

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
    // What one listing of the folder found.
    struct Listing {
        std::deque<std::unique_ptr<MessageEntry>> entries;
        QHash<QString, quint32> serials;
        QStringList otherNames;
    };
    // Lists the folder, numbering its messages from `serial` on. Touches nothing of the store
    // but the folder prefix's address, so the first listing can run on a thread of its own.
    static Listing list(const QString& folder, const QString* prefix, quint32 serial);
    void adopt(Listing&& listing);
    // Takes in the first watch and listing once they are done (the store's state as far as any
    // caller can tell: it is there from the start). Emits nothing.
    void settle() const;
    // The first listing has come: what waited for it runs.
    void runWaiting();

    void watch(platform::desktop::FolderWatcher::Watch watch);
    void reload();
    void readAgain();
    void fileChanged(const QString& fileName);
    void fileRemoved(const QString& fileName);
    static std::unique_ptr<MessageEntry> entry(const QString& fileName, quint32 serial,
                                               const QString* prefix);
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
    // The first watch and listing, while their thread runs or until they are taken in.
    struct First {
        std::optional<platform::desktop::FolderWatcher::Watch> watch;
        Listing listing;
    };
    std::unique_ptr<First> first_;
    std::thread lister_;
    std::atomic<bool> listedAhead_ = false;  // the thread is done
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
    bool waitingRun_ = false;  // the first listing has come and what waited for it has run
};

}  // namespace kestrin
