/*
 * Drains an inotify descriptor and turns its records into `changed`, `removed` and `lost`. A Watch
 * opens the descriptor and hands it over to the FolderWatcher, where the socket notifier and
 * sync() both lead to read(), which reading_ keeps from nesting. Once the folder itself is gone,
 * the notifier is off and wd_ is -1, but fd_ stays open until destruction.
 */
#include "platform/desktop/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <utility>

namespace platform::desktop {

namespace {
constexpr uint32_t watchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB |
                                   IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
}

FolderWatcher::Watch::Watch(const QString& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    wd_ = inotify_add_watch(fd_, QFile::encodeName(folder).constData(), watchedEvents | IN_ONLYDIR);
    // With IN_ONLYDIR a path that is not a folder fails here too. fd_ returns to -1, so fd_ alone
    // tells whether the Watch holds anything.
    if (wd_ < 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderWatcher::Watch::~Watch() {
    if (fd_ >= 0) ::close(fd_);
}

FolderWatcher::Watch::Watch(Watch&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), wd_(std::exchange(other.wd_, -1)) {}

FolderWatcher::Watch& FolderWatcher::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        wd_ = std::exchange(other.wd_, -1);
    }
    return *this;
}

FolderWatcher::FolderWatcher(const QString& folder, QObject* parent)
    : FolderWatcher(Watch(folder), parent) {}

FolderWatcher::FolderWatcher(Watch watch, QObject* parent) : QObject(parent) {
    if (watch.fd_ < 0) return;
    // Leaves -1 in `watch`, whose destructor would otherwise close the descriptor as this
    // constructor returns.
    fd_ = std::exchange(watch.fd_, -1);
    wd_ = watch.wd_;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &FolderWatcher::read);
}

FolderWatcher::~FolderWatcher() {
    // Deleted by hand because QObject would delete its children only after this body, when the
    // descriptor they poll is already closed.
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void FolderWatcher::sync() {
    if (fd_ >= 0) read();
}

void FolderWatcher::read() {
    // A receiver that syncs again must not take later notifications before earlier ones.
    if (reading_) return;
    reading_ = true;
    const auto done = qScopeGuard([this] { reading_ = false; });
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;  // EAGAIN: nothing more pending
        }
        bool folderGone = false;
        for (ssize_t at = 0; at < n;) {
            inotify_event e;
            std::memcpy(&e, buffer + at, sizeof e);
            const QString name =
                e.len ? QFile::decodeName(buffer + at + sizeof(inotify_event)) : QString();
            // Records vary in length: a 16-byte header with e.len 32 puts the next one 48 bytes
            // on. Advancing before the branches lets `continue` move on as well.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e.len);
            if (e.mask & IN_Q_OVERFLOW) {
                emit lost();
            } else if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // Only noted, so that the names in the rest of this buffer are still reported
                // before `lost`.
                folderGone = true;
            } else if (name.isEmpty()) {
                continue;
            } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
                emit removed(name);
            } else {
                emit changed(name);
            }
        }
        if (folderGone) {
            // The names now belong to a folder elsewhere, or to none.
            notifier_->setEnabled(false);
            inotify_rm_watch(fd_, wd_);
            wd_ = -1;
            emit lost();
            return;
        }
    }
}

}  // namespace platform::desktop
