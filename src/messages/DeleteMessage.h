#pragma once

#include <QString>

namespace kestrin {

// How a deleted message left the message folder.
enum class Deleted { ToTrash, Removed, Failed };

// Deletes a message file by moving it to the desktop's trash (the freedesktop.org trash of the
// user, or of the file's own disk), from where the owner can bring it back. Only where no trash
// can take it is the file removed for good. Failed: the file is still there (or was never).
Deleted DeleteMessage(const QString& path);

}  // namespace kestrin
