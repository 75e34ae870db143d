// Writes the program's 32-pixel picture as a PNG file for the desktop's icon theme, so the
// menu shows the same desk telephone as the windows.
#include <QGuiApplication>
#include <QPixmap>
#include <cstdio>

#include "app/Icon.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SIZE OUTPUT.png\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const int size = QByteArray(argv[1]).toInt();
    if (size <= 0 || !kestrin::deskTelephone(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
