#pragma once

#include <QString>

// The desktop's trash (the freedesktop.org layout that file managers share): a file moved there can
// be brought back by the file manager, which reads where it came from in the trash's info file.
namespace platform::desktop {

// Moves a file into the user's trash ($XDG_DATA_HOME/Trash) when it lies on the disk of the
// user's home, else into the trash of its own disk ($topdir/.Trash-$uid). False, with the file
// where it was, when no trash can take it (a trash folder cannot be made, the move fails).
bool moveToTrash(const QString& path);

}  // namespace platform::desktop
