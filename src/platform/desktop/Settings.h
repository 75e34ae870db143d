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

// Makes an existing store of `application` readable by its owner only. The store holds the
// remote code's protected form, which a short code does not protect from someone who can read
// it; every save keeps it so.
void protectSettingsStore(const QString& application);

}  // namespace platform::desktop
