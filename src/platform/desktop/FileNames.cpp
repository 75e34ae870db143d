/*
 * Walks a folder once with readdir() and hands on the names of its regular files; fileNames() is
 * the same walk with a callback that collects each name and never stops it.
 */
#include "platform/desktop/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>

namespace platform::desktop {

bool forEachFileName(const QString& folder, bool hidden,
                     const std::function<bool(const QString& name)>& take) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened still gives true, since `take` stopped nothing.
    if (!dir) return true;
    const int fd = ::dirfd(dir);
    bool all = true;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' && !hidden) continue;
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && !e->d_name[2])))
            continue;
        bool file = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            // Flags of 0 make fstatat() follow a link; one whose target is gone fails here and is
            // skipped.
            file = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (file && !take(QFile::decodeName(e->d_name))) {
            // Leaves by break, not return, so that closedir() still runs.
            all = false;
            break;
        }
    }
    ::closedir(dir);
    return all;
}

QStringList fileNames(const QString& folder, bool hidden) {
    QStringList names;
    forEachFileName(folder, hidden, [&names](const QString& name) {
        names << name;
        return true;
    });
    return names;
}

}  // namespace platform::desktop
