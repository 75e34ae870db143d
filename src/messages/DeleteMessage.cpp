/*
 * Checks for an existing file first, so a folder or missing path gives Failed before trash or
 * removal is tried.
 */
#include "messages/DeleteMessage.h"

#include <QFile>
#include <QFileInfo>

#include "platform/desktop/Trash.h"

namespace kestrin {

Deleted DeleteMessage(const QString& path) {
    if (!QFileInfo(path).isFile()) return Deleted::Failed;
    if (platform::desktop::moveToTrash(path)) return Deleted::ToTrash;
    return QFile::remove(path) ? Deleted::Removed : Deleted::Failed;
}

}  // namespace kestrin
