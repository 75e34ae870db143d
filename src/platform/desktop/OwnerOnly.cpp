/*
 * Checks and changes the mode through one open descriptor, so both steps concern the same file
 * even if the path is replaced meanwhile.
 */
#include "platform/desktop/OwnerOnly.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace platform::desktop {

namespace {

void ownerOnly(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat st {};
    // Masking only removes bits: 0644 becomes 0600, and 0400 is left alone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 07700);
    ::close(fd);
}

}  // namespace

void keepOwnerOnly(const QString& path) {
    ownerOnly(path, O_RDONLY);
}

void makeOwnerOnly(const QString& path) {
    ownerOnly(path, O_WRONLY | O_CREAT);
}

}  // namespace platform::desktop
