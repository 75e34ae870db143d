#include "messages/MessageStore.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "audio/WaveLength.h"
#include "messages/MessageInfo.h"
#include "messages/MessageName.h"
#include "messages/MessageTime.h"
#include "platform/desktop/FileNames.h"

namespace kestrin {

qint64 MessageEntry::receivedMs() const {
    if (received_ == kUnreadTime) {
        // The call's time, which the name gives; a file copied in by hand may have been
        // written long after.
        QDateTime t = timeFromMessageName(fileName).value_or(QDateTime());
        if (!t.isValid()) t = QFileInfo(path()).fileTime(QFileDevice::FileModificationTime);
        received_ = t.isValid() ? t.toMSecsSinceEpoch() : -1;
    }
    return received_;
}

std::optional<qint64> MessageEntry::lengthMs() const {
    constexpr qint64 most = std::numeric_limits<qint32>::max();
    if (length_ == kUnreadLength) {
        const std::optional<qint64> ms = waveLengthMs(path());
        if (!ms)
            length_ = kNotWave;
        else if (*ms <= most)
            length_ = static_cast<qint32>(*ms);
        else  // weeks: kept to the second, which is all the list shows
            length_ = static_cast<qint32>(-std::min((*ms + 500) / 1000, most - 2));
    }
    if (length_ == kNotWave) return std::nullopt;
    return length_ >= 0 ? qint64(length_) : -qint64(length_) * 1000;
}

void MessageEntry::readCaller() const {
    if (caller_) return;
    const MessageInfoParts parts = readMessageInfo(fileName);
    caller_ = std::make_unique<const std::pair<QString, QString>>(
        InertCallerText(parts.name.value_or(QString())),
        InertCallerText(parts.number.value_or(QString())));
}

const QString& MessageEntry::callerName() const {
    readCaller();
    return caller_->first;
}

const QString& MessageEntry::callerNumber() const {
    readCaller();
    return caller_->second;
}

MessageStore::MessageStore(QString folder, QObject* parent, FirstListing firstListing)
    : QObject(parent),
      folder_(std::move(folder)),
      prefix_(QDir(folder_).filePath(QStringLiteral("x")).chopped(1)) {
    if (firstListing == FirstListing::Now) {
        // Watched before it is listed, so that nothing that comes meanwhile is missed.
        watch(platform::desktop::FolderWatcher::Watch(folder_));
        adopt(list(folder_, &prefix_, 0));
        lastCount_ = count();
        waitingRun_ = true;
        return;
    }
    // Both cost the kernel a walk over the folder's names, which for thousands of messages is
    // most of the program's start: they run beside it.
    first_ = std::make_unique<First>();
    lister_ = std::thread([this, first = first_.get(), folder = folder_, prefix = &prefix_] {
        // Watched before it is listed, so that nothing that comes meanwhile is missed: the
        // notifications wait in the kernel until the store takes the watch in.
        first->watch.emplace(folder);
        first->listing = list(folder, prefix, 0);
        listedAhead_.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(this, &MessageStore::runWaiting, Qt::QueuedConnection);
    });
}

MessageStore::~MessageStore() {
    if (lister_.joinable()) lister_.join();
}

void MessageStore::settle() const {
    if (!lister_.joinable()) return;
    auto* self = const_cast<MessageStore*>(this);
    self->lister_.join();
    const std::unique_ptr<First> first = std::move(self->first_);
    self->watch(std::move(*first->watch));
    self->adopt(std::move(first->listing));
    self->lastCount_ = count();
}

bool MessageStore::listed() const {
    if (lister_.joinable() && !listedAhead_.load(std::memory_order_acquire)) return false;
    settle();
    return true;
}

void MessageStore::whenListed(QObject* context, std::function<void()> f) {
    if (waitingRun_ && listed()) {
        f();
        return;
    }
    waiting_.emplace_back(context, std::move(f));
}

void MessageStore::runWaiting() {
    settle();
    waitingRun_ = true;
    // Each may ask for more, which then runs at once.
    for (auto& [context, f] : std::exchange(waiting_, {}))
        if (context) f();
}

bool MessageStore::anyWaiting() const {
    if (listed()) return count() > 0;
    return !platform::desktop::forEachFileName(
        folder_, true, [](const QString& name) { return !isMessageName(name); });
}

QString MessageStore::path(const QString& fileName) const {
    // Joined by hand: QDir would clean the folder's path again for each of thousands of files.
    return prefix_ + fileName;
}

bool MessageStore::isMessageName(const QString& fileName) {
    return !fileName.startsWith(QLatin1Char('.')) && fileName.size() > 4 &&
           fileName.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) &&
           !fileName.contains(QLatin1Char('/'));
}

bool MessageStore::watching() const {
    settle();
    return watcher_ && watcher_->watching();
}

void MessageStore::watch(platform::desktop::FolderWatcher::Watch watch) {
    delete watcher_;
    watcher_ = new platform::desktop::FolderWatcher(std::move(watch), this);
    if (!watcher_->watching()) return;
    connect(watcher_, &platform::desktop::FolderWatcher::changed, this, &MessageStore::fileChanged);
    connect(watcher_, &platform::desktop::FolderWatcher::removed, this, &MessageStore::fileRemoved);
    // Marked at once, so that a sync that meets the loss reads the folder again before it
    // returns; replaced later, as the watcher must not be replaced inside its own signal.
    connect(watcher_, &platform::desktop::FolderWatcher::lost, this, [this] { lost_ = true; });
    connect(
        watcher_, &platform::desktop::FolderWatcher::lost, this,
        [this] {
            if (lost_) readAgain();
        },
        Qt::QueuedConnection);
}

void MessageStore::readAgain() {
    lost_ = false;
    // Read again once the folder is watched anew, so nothing between the two is missed.
    settle();
    watch(platform::desktop::FolderWatcher::Watch(folder_));
    reload();
    setCount();
}

void MessageStore::sync() {
    if (watching()) {
        watcher_->sync();
        if (!lost_) return;
    }
    readAgain();
}

int MessageStore::indexOf(const QString& fileName) const {
    settle();
    const auto serial = serials_.constFind(fileName);
    if (serial == serials_.cend()) return -1;
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), *serial,
        [](const std::unique_ptr<MessageEntry>& e, quint32 s) { return e->serial < s; });
    return static_cast<int>(at - entries_.begin());
}

std::unique_ptr<MessageEntry> MessageStore::entry(const QString& fileName, quint32 serial,
                                                  const QString* prefix) {
    auto e = std::make_unique<MessageEntry>();
    e->fileName = fileName;
    e->serial = serial;
    e->folderPrefix = prefix;
    return e;
}

MessageStore::Listing MessageStore::list(const QString& folder, const QString* prefix,
                                         quint32 serial) {
    Listing l;
    // One listing, names only: nothing of any file is opened or looked up until a window shows
    // it.
    const QStringList names = platform::desktop::fileNames(folder, true);
    l.serials.reserve(names.size());
    for (const QString& name : names) {
        if (!isMessageName(name)) {
            l.otherNames << name;
            continue;
        }
        l.serials.insert(name, serial);
        l.entries.push_back(entry(name, serial++, prefix));
    }
    return l;
}

void MessageStore::adopt(Listing&& listing) {
    entries_ = std::move(listing.entries);
    serials_ = std::move(listing.serials);
    otherNames_ = std::move(listing.otherNames);
    nextSerial_ = entries_.empty() ? nextSerial_ : entries_.back()->serial + 1;
}

void MessageStore::reload() {
    settle();
    emit aboutToReset();
    // Counted again from nought, so that serials stay small: only a file learnt of since the
    // last full reading takes one.
    nextSerial_ = 0;
    adopt(list(folder_, &prefix_, 0));
    emit reset();
}

void MessageStore::fileChanged(const QString& fileName) {
    const int row = indexOf(fileName);
    const QFileInfo info(path(fileName));
    if (!isMessageName(fileName) || !info.isFile() || info.isHidden()) {
        // Gone again before we looked (a short-lived file), or no longer an ordinary file.
        if (row >= 0) fileRemoved(fileName);
        return;
    }
    if (row >= 0) {
        // Written again: what was read of it is read anew when next shown. The entry stays
        // where it is, so that what holds it (a list's row) still finds it.
        MessageEntry& e = *entries_[static_cast<size_t>(row)];
        e = std::move(*entry(fileName, e.serial, &prefix_));
        emit entryChanged(row);
        return;
    }
    const int at = count();
    emit aboutToInsert(at);
    entries_.push_back(entry(fileName, nextSerial_++, &prefix_));
    serials_.insert(fileName, entries_.back()->serial);
    emit inserted(at);
    setCount();
}

void MessageStore::fileRemoved(const QString& fileName) {
    const int row = indexOf(fileName);
    if (row < 0) return;
    emit aboutToRemove(row);
    entries_.erase(entries_.begin() + row);
    serials_.remove(fileName);
    emit removed(row);
    setCount();
}

void MessageStore::setCount() {
    if (count() == lastCount_) return;
    lastCount_ = count();
    emit countChanged(lastCount_);
}

}  // namespace kestrin
