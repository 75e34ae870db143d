/*
 * Passes each Setting's key and default, converted from Latin-1, to the desktop settings store.
 * Four of the functions work in the Settings group, while readSwitch looks in the Additions group,
 * so neither side sees the other's values.
 */
#include "app/Settings.h"

#include <QLoggingCategory>

#include "platform/desktop/Settings.h"

namespace kestrin::settings {

QString key(const Setting& s) {
    return QString::fromLatin1(s.key);
}

QString defaultValue(const Setting& s) {
    return QString::fromLatin1(s.defaultValue);
}

QString read(const Setting& s) {
    return platform::desktop::GetSetting(application, section, key(s), defaultValue(s));
}

QString stored(const Setting& s) {
    return platform::desktop::GetSetting(application, section, key(s));
}

void write(const Setting& s, const QString& value) {
    platform::desktop::SaveSetting(application, section, key(s), value);
}

void remove(const Setting& s) {
    platform::desktop::DeleteSetting(application, section, key(s));
}

bool readSwitch(const Setting& s) {
    // Trimming and lower-casing come first, so a stored " On " matches "on".
    const QString value =
        platform::desktop::GetSetting(application, additions, key(s), defaultValue(s))
            .trimmed()
            .toLower();
    for (const char* on : {"1", "true", "on", "yes"})
        if (value == QLatin1String(on)) return true;
    for (const char* off : {"0", "false", "off", "no"})
        if (value == QLatin1String(off)) return false;
    qWarning().noquote() << QStringLiteral(
                                "The setting %1 in [%2] holds \"%3\", which is neither "
                                "on (1) nor off (0); it stays %4.")
                                .arg(key(s), additions, value, defaultValue(s));
    // Only the exact text "1" counts as on here, so a switch's default has to be written as 1 or
    // 0.
    return defaultValue(s) == QLatin1String("1");
}

}  // namespace kestrin::settings
