#pragma once

#include <QString>

// The per-user settings store: texts by application, section and key, in
// $XDG_CONFIG_HOME/<application>/<application>.ini.
namespace platform::desktop {

QString GetSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = {});
void SaveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);
void DeleteSetting(const QString& application, const QString& section, const QString& key);
// Whether the key holds a value at all.
bool HasSetting(const QString& application, const QString& section, const QString& key);

// The folder the store of `application` lives in.
QString settingsFolder(const QString& application);

}  // namespace platform::desktop
