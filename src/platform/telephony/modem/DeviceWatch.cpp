#include "platform/telephony/modem/DeviceWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "platform/telephony/modem/UucpLock.h"

namespace platform::telephony::modem {

DeviceWatch::DeviceWatch(const QString& path, const QString& lockFolder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // /dev/serial/by-id itself goes when the last device does: then its parent is watched, and
    // the next attempt watches deeper once the folder is back.
    QString dir = QFileInfo(path).absolutePath();
    while (!QFileInfo(dir).isDir() && dir != QDir::rootPath()) dir = QFileInfo(dir).absolutePath();
    constexpr uint32_t kMask = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
    if (::inotify_add_watch(fd_, QFile::encodeName(dir).constData(), kMask) < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Where the lock folder is the device's own folder, this adds its removals to that watch.
    constexpr uint32_t kLockMask = IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR | IN_MASK_ADD;
    ::inotify_add_watch(fd_, QFile::encodeName(lockFolder).constData(), kLockMask);
}

DeviceWatch::Look DeviceWatch::look(const QString& path) {
    const QString lock = UucpLock::fileFor(path);
    return {QFileInfo::exists(path), !lock.isEmpty() && QFileInfo::exists(lock)};
}

DeviceWatch::~DeviceWatch() {
    if (fd_ >= 0) ::close(fd_);
}

void DeviceWatch::drain() {
    char buffer[4096];
    while (fd_ >= 0 && ::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace platform::telephony::modem
