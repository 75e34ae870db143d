#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kestrin {

class frmMain;

// What the environment says about the display Qt is about to open.
struct DisplayEnvironment {
    QString platform;        // QT_QPA_PLATFORM, or the value of -platform on the command line
    QString x11Display;      // DISPLAY
    QString waylandDisplay;  // WAYLAND_DISPLAY
};

DisplayEnvironment displayEnvironment(int argc, const char* const* argv);

// Which window-system connection a start-up would need, decided from the environment alone.
enum class DisplayNeed { None, X11, Wayland, Missing };
DisplayNeed displayNeed(const DisplayEnvironment& env);

// Why the display cannot be opened, checked before any window is made (Qt itself would abort);
// none when it can be, or when the platform needs no display (offscreen, vnc, ...).
std::optional<QString> displayProblem(const DisplayEnvironment& env);

// Why the program's folder cannot serve as the machine's home: it (or its Messages folder)
// cannot be made or written. None when all is well.
std::optional<QString> programFolderProblem(const QString& folder);

// True on a platform with no screen the user can see, where a message box would wait for a
// click that never comes.
bool isHeadlessPlatform();

// Message boxes go to standard error instead of onto a screen nobody sees, where they would
// wait for a click that never comes.
void reportMessagesOnStandardError();

// Switches the machine on once the event loop runs, as a click on On would; the same messages
// as the click show when that fails. `done` then learns whether the machine is on.
void switchOnWhenLoaded(frmMain& window, std::function<void(bool on)> done = {});

}  // namespace kestrin
