#include "messages/MessageStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "audio/WaveLength.h"
#include "platform/desktop/FolderWatcher.h"

namespace kestrin {

MessageStore::MessageStore(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {
    watch();
    reload();
    lastCount_ = count();
}

MessageStore::~MessageStore() = default;

QString MessageStore::path(const QString& fileName) const {
    return QDir(folder_).filePath(fileName);
}

bool MessageStore::isMessageName(const QString& fileName) {
    return !fileName.startsWith(QLatin1Char('.')) && fileName.size() > 4 &&
           fileName.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) &&
           !fileName.contains(QLatin1Char('/'));
}

bool MessageStore::watching() const {
    return watcher_ && watcher_->watching();
}

void MessageStore::watch() {
    delete watcher_;
    watcher_ = new platform::desktop::FolderWatcher(folder_, this);
    if (!watcher_->watching()) return;
    connect(watcher_, &platform::desktop::FolderWatcher::changed, this, &MessageStore::fileChanged);
    connect(watcher_, &platform::desktop::FolderWatcher::removed, this, &MessageStore::fileRemoved);
    // Queued: the watcher must not be replaced inside its own signal.
    connect(
        watcher_, &platform::desktop::FolderWatcher::lost, this,
        [this] {
            // Read again once the folder is watched anew, so nothing between the two is missed.
            watch();
            reload();
            setCount();
        },
        Qt::QueuedConnection);
}

void MessageStore::sync() {
    if (watching()) {
        watcher_->sync();
        return;
    }
    watch();
    reload();
    setCount();
}

std::optional<MessageEntry> MessageStore::read(const QString& fileName) const {
    if (!isMessageName(fileName)) return std::nullopt;
    const QFileInfo info(path(fileName));
    if (!info.isFile() || info.isHidden()) return std::nullopt;
    return MessageEntry{fileName, info.lastModified(), waveLengthMs(info.filePath())};
}

void MessageStore::reload() {
    emit aboutToReset();
    entries_.clear();
    index_.clear();
    QDirIterator it(folder_, {QStringLiteral("*.wav")}, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        if (auto e = read(it.fileName())) {
            index_.insert(e->fileName, static_cast<int>(entries_.size()));
            entries_.push_back(std::move(*e));
        }
    }
    emit reset();
}

void MessageStore::fileChanged(const QString& fileName) {
    std::optional<MessageEntry> e = read(fileName);
    const int row = indexOf(fileName);
    if (!e) {
        // Gone again before we looked (a short-lived file), or no longer an ordinary file.
        if (row >= 0) fileRemoved(fileName);
        return;
    }
    if (row >= 0) {
        entries_[static_cast<size_t>(row)] = std::move(*e);
        emit entryChanged(row);
        return;
    }
    const int at = count();
    emit aboutToInsert(at);
    index_.insert(fileName, at);
    entries_.push_back(std::move(*e));
    emit inserted(at);
    setCount();
}

void MessageStore::fileRemoved(const QString& fileName) {
    const int row = indexOf(fileName);
    if (row < 0) return;
    emit aboutToRemove(row);
    entries_.erase(entries_.begin() + row);
    index_.remove(fileName);
    for (auto i = static_cast<size_t>(row); i < entries_.size(); ++i)
        index_[entries_[i].fileName] = static_cast<int>(i);
    emit removed(row);
    setCount();
}

void MessageStore::setCount() {
    if (count() == lastCount_) return;
    lastCount_ = count();
    emit countChanged(lastCount_);
}

}  // namespace kestrin
