/*
 * Stores texts by group and key in an ini file in the log folder, and moves one group there out of
 * the settings file. Nothing is cached between calls: each opens the file anew, and a missing key
 * reads as an empty string.
 */
#include "app/WindowState.h"

#include <QDir>
#include <QSettings>

#include "app/Log.h"
#include "app/Settings.h"
#include "platform/desktop/OwnerOnly.h"
#include "platform/desktop/Settings.h"

namespace kestrin {

namespace {
const QString movedGroup = QStringLiteral("Messages Window");

QString fullKey(const QString& group, const QString& key) {
    return group + QLatin1Char('/') + key;
}

QString settingsStorePath() {
    return platform::desktop::settingsFolder(settings::application) + QLatin1Char('/') +
           settings::application + QStringLiteral(".ini");
}
}  // namespace

QString windowStatePath() {
    return logFolder() + QStringLiteral("/window-state.ini");
}

QString GetWindowState(const QString& group, const QString& key) {
    QSettings s(windowStatePath(), QSettings::IniFormat);
    return s.value(fullKey(group, key)).toString();
}

void SaveWindowState(const QString& group, const QString& key, const QString& value) {
    QDir().mkpath(logFolder());
    platform::desktop::makeOwnerOnly(windowStatePath());
    QSettings s(windowStatePath(), QSettings::IniFormat);
    // The folder and the file's permissions are seen to before this first write; sync() then
    // writes the value out before returning.
    s.setValue(fullKey(group, key), value);
    s.sync();
}

void moveWindowStateOutOfSettings() {
    QSettings old(settingsStorePath(), QSettings::IniFormat);
    // Once the group has been moved and removed, later calls end here.
    if (!old.childGroups().contains(movedGroup)) return;
    if (!QDir().mkpath(logFolder())) return;
    platform::desktop::makeOwnerOnly(windowStatePath());
    QSettings state(windowStatePath(), QSettings::IniFormat);
    old.beginGroup(movedGroup);
    state.beginGroup(movedGroup);
    for (const QString& key : old.childKeys())
        if (!state.contains(key)) state.setValue(key, old.value(key));
    state.endGroup();
    state.sync();
    // Left before the removal below, since remove() takes its name relative to the open group.
    old.endGroup();
    // sync() has to come first, as a failed write shows in status() only after it.
    if (state.status() != QSettings::NoError) return;
    platform::desktop::keepOwnerOnly(settingsStorePath());
    old.remove(movedGroup);
    old.sync();
}

}  // namespace kestrin
