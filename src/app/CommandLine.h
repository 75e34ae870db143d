#pragma once

#include <QString>
#include <QStringList>

namespace kestrin {

// What the command line asks of this run.
struct Options {
    QString home;           // --home DIR: the program's folder, else the default
    bool switchOn = false;  // --switch-on: switch the machine on once it has loaded
    bool messages = false;  // --messages: open the Messages window (the running one's)
    bool lines = false;     // --lines: open the Lines window (the running one's)
    QString screenshotDir;  // --screenshot-dir DIR: save pictures of the windows there and quit
};

// Reads the command line as command-line programs do: --help and --version print their text on
// standard output and end the program with status 0; an unknown option or a missing value prints
// the error and the usage on standard error and ends it with status 1. Needs a Qt application
// object (a plain QCoreApplication is enough).
Options parseCommandLine(const QStringList& arguments);

// True when the arguments ask only for text (help or version), which needs no display.
bool asksOnlyForText(int argc, const char* const* argv);

// Sets the application's name and version, which --version and the settings store use.
void setApplicationNames();

}  // namespace kestrin
