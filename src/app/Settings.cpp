#include "app/Settings.h"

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

}  // namespace kestrin::settings
