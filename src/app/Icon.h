#pragma once

#include <QIcon>
#include <QPixmap>

namespace kestrin {

// The program's picture: a yellow desk telephone, drawn at any size (32 pixels for windows).
QPixmap deskTelephone(int size = 32);
QIcon kestrinIcon();

}  // namespace kestrin
