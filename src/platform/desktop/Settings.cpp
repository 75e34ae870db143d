/*
 * Keeps each application's texts in one INI file, through a QSettings object made anew for every
 * call, so the calls share nothing but the file. Saving and deleting tighten the file's mode
 * before QSettings writes, as the rewritten file inherits it.
 */
#include "platform/desktop/Settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "platform/desktop/OwnerOnly.h"

namespace platform::desktop {

namespace {
QString storePath(const QString& application) {
    return settingsFolder(application) + QLatin1Char('/') + application + QStringLiteral(".ini");
}
// QSettings takes the part before the slash as the INI group: section `Main` and key `Volume` are
// stored as Volume under [Main].
QString fullKey(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}
}  // namespace

QString settingsFolder(const QString& application) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + application;
}

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings s(storePath(application), QSettings::IniFormat);
    return s.value(fullKey(section, key), defaultValue).toString();
}

void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    // The folder must come first: makeOwnerOnly can create the file, but not the folder around it.
    QDir().mkpath(settingsFolder(application));
    makeOwnerOnly(storePath(application));
    QSettings s(storePath(application), QSettings::IniFormat);
    s.setValue(fullKey(section, key), value);
    s.sync();
}

void DeleteSetting(const QString& application, const QString& section, const QString& key) {
    // Unlike saving, this does not create a missing store beforehand.
    keepOwnerOnly(storePath(application));
    QSettings s(storePath(application), QSettings::IniFormat);
    s.remove(fullKey(section, key));
    s.sync();
}

void protectSettingsStore(const QString& application) {
    keepOwnerOnly(storePath(application));
}

bool HasSetting(const QString& application, const QString& section, const QString& key) {
    QSettings s(storePath(application), QSettings::IniFormat);
    return s.contains(fullKey(section, key));
}

}  // namespace platform::desktop
