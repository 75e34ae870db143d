#pragma once

#include <QString>

namespace kestrin {

// Where the windows were left (their places, the Messages window's column widths, the folder
// Save As last used): state rather than settings, so it lives beside the log in
// `logFolder()/window-state.ini` (the owner's only, as it names the owner's folders), not in
// Kestrin.ini. Texts by group and key, as in the settings store. GUI thread only.
QString windowStatePath();
QString GetWindowState(const QString& group, const QString& key);
void SaveWindowState(const QString& group, const QString& key, const QString& value);

// An earlier version kept the Messages window's places in Kestrin.ini: moves what its
// "Messages Window" group holds to the state file (keeping what the state file already has),
// then takes the group out of Kestrin.ini. Kestrin.ini keeps the group where the state file
// cannot be written, so nothing is lost; the machine's settings are not touched.
void moveWindowStateOutOfSettings();

}  // namespace kestrin
