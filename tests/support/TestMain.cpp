// The main of every test program: a QApplication (offscreen) around GoogleTest, watched over by
// the watchdog that shows where a hanging case is stuck.
#include <gmock/gmock.h>

#include <QApplication>

#include "support/Watchdog.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    testing::InitGoogleMock(&argc, argv);
    kestrin::test::installWatchdog();
    return RUN_ALL_TESTS();
}
