#include "messages/DeleteMessage.h"

#include <QFile>
#include <QFileInfo>

namespace kestrin {

Deleted DeleteMessage(const QString& path) {
    if (!QFileInfo(path).isFile()) return Deleted::Failed;
    if (QFile::moveToTrash(path)) return Deleted::ToTrash;
    return QFile::remove(path) ? Deleted::Removed : Deleted::Failed;
}

}  // namespace kestrin
