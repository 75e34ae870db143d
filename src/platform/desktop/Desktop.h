#pragma once

#include <QString>
#include <functional>

class QWidget;

// Small desktop services: the modal message box, the application-wide mouse pointer, the system
// beep and the program's folder. Each has a test seam so that tests read what would be shown
// instead of blocking on it. GUI thread only.
namespace platform::desktop {

// A modal box with an OK button and no title of its own.
void MsgBox(const QString& text, QWidget* parent = nullptr);
// Tests: boxes are handed to this instead of being shown (nullptr to show them again).
void setMsgBoxHook(std::function<void(const QString&)> hook);

constexpr int vbDefault = 0;
constexpr int vbHourglass = 11;
// The application-wide mouse pointer: 11 the hourglass, 0 the default.
void setMousePointer(int pointer);
int mousePointer();

void Beep();
void setBeepHook(std::function<void()> hook);

// The program's folder: `--home DIR`, else $KESTRIN_HOME, else the user's application-data
// folder. Made if missing.
QString programFolder();
void setProgramFolder(const QString& folder);

}  // namespace platform::desktop
