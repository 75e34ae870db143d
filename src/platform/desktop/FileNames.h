#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform::desktop {

// The names of the ordinary files in `folder` (a symbolic link counts as what it points to), in
// the folder's own order; hidden names ("." first) only when asked. One pass over the folder
// that takes each file's type from the listing itself, looking a file up only where the file
// system does not say: a folder of thousands of files is listed in milliseconds. Empty when
// the folder cannot be read.
QStringList fileNames(const QString& folder, bool hidden = false);

// The same names one at a time, as they are listed, until `take` returns false. False when
// `take` stopped the listing.
bool forEachFileName(const QString& folder, bool hidden,
                     const std::function<bool(const QString& name)>& take);

}  // namespace platform::desktop
