/*
 * Shows message boxes, beeps, switches the wait cursor and resolves the program's folder, with its
 * state in variables shared by the whole process. A hook, once set, takes the place of the real
 * box or beep until an empty one is set. The pointer and the folder are remembered between calls.
 */
#include "platform/desktop/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

namespace platform::desktop {

namespace {
std::function<void(const QString&)> msgBoxHook;
std::function<void()> beepHook;
int pointer = vbDefault;
QString folder;
}  // namespace

void MsgBox(const QString& text, QWidget* parent) {
    if (msgBoxHook) {
        msgBoxHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    // Keeps a text that contains markup from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void setMsgBoxHook(std::function<void(const QString&)> hook) {
    msgBoxHook = std::move(hook);
}

void setMousePointer(int p) {
    if (p == pointer) return;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Qt stacks override cursors; with the early return above, this keeps at most one from
        // here on the stack.
        if (pointer == vbHourglass) QApplication::restoreOverrideCursor();
        if (p == vbHourglass) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    pointer = p;
}

int mousePointer() {
    return pointer;
}

void Beep() {
    if (beepHook) {
        beepHook();
        return;
    }
    QApplication::beep();
}

void setBeepHook(std::function<void()> hook) {
    beepHook = std::move(hook);
}

QString programFolder() {
    // Resolved once and kept; setting an empty folder makes the next call resolve it afresh.
    if (folder.isEmpty()) {
        const QString env = qEnvironmentVariable("KESTRIN_HOME");
        folder = env.isEmpty()
                     ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Kestrin")
                     : env;
    }
    QDir().mkpath(folder);
    return folder;
}

void setProgramFolder(const QString& f) {
    folder = f;
}

}  // namespace platform::desktop
