#pragma once

#include <QString>
#include <QtGlobal>

namespace kestrin {

// The owner's log: every line the program logs (calls, registration changes, errors; never
// Qt's own chatter, never a secret) goes to standard error, one line each, so a service
// manager's journal has it, and to `<folder>/kestrin.log`, kept under `limitBytes` by moving
// the full file to kestrin.log.1. Thread-safe: the SIP and sound threads log too.
void installLog(const QString& folder, qint64 limitBytes = 1 << 20);
// The folder the program's log goes to: $XDG_STATE_HOME/Kestrin, else ~/.local/state/Kestrin.
QString logFolder();

}  // namespace kestrin
