#include "platform/sound/SoundService.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QUuid>

#include "platform/Error.h"

namespace platform::sound {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::sound::SoundService)
};
}  // namespace

QString stableGuid(const QString& seed) {
    const QByteArray hash = QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Sha1);
    return QUuid::fromRfc4122(hash.left(16)).toString(QUuid::WithBraces).toUpper();
}

void SoundService::addBackend(std::shared_ptr<Backend> backend) {
    backends_.push_back(std::move(backend));
}

void SoundService::removeBackend(const std::shared_ptr<Backend>& backend) {
    std::erase(backends_, backend);
}

std::vector<std::shared_ptr<OutputDevice>> SoundService::outputs() {
    std::vector<std::shared_ptr<OutputDevice>> all;
    for (auto& b : backends_) {
        auto d = b->outputs();
        all.insert(all.end(), d.begin(), d.end());
    }
    return all;
}

std::vector<std::shared_ptr<InputDevice>> SoundService::inputs() {
    std::vector<std::shared_ptr<InputDevice>> all;
    for (auto& b : backends_) {
        auto d = b->inputs();
        all.insert(all.end(), d.begin(), d.end());
    }
    return all;
}

std::shared_ptr<OutputDevice> SoundService::output(const QString& guid) {
    if (guid.isEmpty()) {
        for (auto& b : backends_)
            if (auto d = b->defaultOutput()) return d;
        throw Error(Text::tr("No sound playback device is available."));
    }
    for (auto& d : outputs())
        if (d->info().guid.compare(guid, Qt::CaseInsensitive) == 0) return d;
    throw Error(Text::tr("No sound playback device has the identifier %1.").arg(guid));
}

std::shared_ptr<InputDevice> SoundService::input(const QString& guid) {
    if (guid.isEmpty()) {
        for (auto& b : backends_)
            if (auto d = b->defaultInput()) return d;
        throw Error(Text::tr("No sound capture device is available."));
    }
    for (auto& d : inputs())
        if (d->info().guid.compare(guid, Qt::CaseInsensitive) == 0) return d;
    throw Error(Text::tr("No sound capture device has the identifier %1.").arg(guid));
}

}  // namespace platform::sound
