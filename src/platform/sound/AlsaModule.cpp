#include "platform/sound/AlsaModule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::AlsaModule)
};
}  // namespace

namespace {

// Where the module is: beside the installed program (KESTRIN_ALSA_MODULE_RELATIVE, from the
// program's folder), else where the build put it.
QStringList candidates() {
    QStringList list;
    if (QCoreApplication::instance())
        list << QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                    QStringLiteral(KESTRIN_ALSA_MODULE_RELATIVE);
    list << QStringLiteral(KESTRIN_ALSA_MODULE_BUILT);
    return list;
}

}  // namespace

std::shared_ptr<Backend> loadAlsaBackend(QString* why) {
    using Entry = Backend* (*)();
    static Entry entry = nullptr;
    static QString failure;
    if (!entry && failure.isEmpty()) {
        for (const QString& path : candidates()) {
            if (!QFileInfo::exists(path)) continue;
            void* module =
                dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
            if (!module) {
                failure = QString::fromLocal8Bit(dlerror());
                break;
            }
            entry = reinterpret_cast<Entry>(dlsym(module, kAlsaEntry));
            if (!entry) failure = Text::tr("%1 has no ALSA backend").arg(path);
            break;
        }
        if (!entry && failure.isEmpty()) failure = Text::tr("the ALSA module is not installed");
    }
    if (!entry) {
        if (why) *why = failure;
        return nullptr;
    }
    return std::shared_ptr<Backend>(entry());
}

}  // namespace platform::sound
