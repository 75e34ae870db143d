#pragma once

#include <QString>

// Files for their owner's eyes only (mode 0600 at most): the settings store, which holds the
// remote code's protected form, the count of failed remote tries, and the log of the calls.
namespace platform::desktop {

// Takes the group's and the others' permissions from the file at `path`, whatever the umask gave
// it; nothing happens where there is no file.
void keepOwnerOnly(const QString& path);

// The same, and where there is no file, makes an empty one of mode 0600, so that whatever writes
// it next finds it so: QSaveFile (and QSettings through it) gives the file it puts in place the
// mode of the one it replaces.
void makeOwnerOnly(const QString& path);

}  // namespace platform::desktop
