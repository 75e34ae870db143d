#pragma once

#include <dlfcn.h>

#include <QDir>

namespace kestrin::test {

// PortAudio's device scan makes ALSA open every device its configuration names, loading the
// plug-in behind each (the A52 one pulls in libavcodec). ALSA unloads them again, and what their
// libraries' initialisers allocated then looks like a leak to LeakSanitizer, with no module left
// to name. Keeping every plug-in loaded for the whole run keeps that memory reachable, as it is in
// a real process, so the leak check sees only what this program leaks.
inline bool keepAlsaPluginsLoaded() {
    const QDir dir(QStringLiteral("/usr/lib/x86_64-linux-gnu/alsa-lib"));
    for (const QString& name :
         dir.entryList({QStringLiteral("libasound_module_*.so")}, QDir::Files))
        dlopen(QFile::encodeName(dir.filePath(name)).constData(), RTLD_LAZY | RTLD_NODELETE);
    return true;
}

}  // namespace kestrin::test
