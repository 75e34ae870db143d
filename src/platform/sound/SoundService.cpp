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

namespace {

// Outputs and inputs are found the same way; these serve both.
template <class Device>
std::vector<std::shared_ptr<Device>> allOf(
    const std::vector<std::shared_ptr<Backend>>& backends,
    std::vector<std::shared_ptr<Device>> (Backend::*list)()) {
    std::vector<std::shared_ptr<Device>> all;
    for (auto& b : backends) {
        auto d = ((*b).*list)();
        all.insert(all.end(), d.begin(), d.end());
    }
    return all;
}

// Each backend's devices as a list read only when called.
template <class Device>
std::vector<std::function<std::vector<DeviceInfo>()>> listsOf(
    const std::vector<std::shared_ptr<Backend>>& backends,
    std::vector<std::shared_ptr<Device>> (Backend::*list)()) {
    std::vector<std::function<std::vector<DeviceInfo>()>> lists;
    for (auto& b : backends)
        lists.push_back([b, list] {
            std::vector<DeviceInfo> infos;
            for (auto& d : ((*b).*list)()) infos.push_back(d->info());
            return infos;
        });
    return lists;
}

// The device with `guid`, or for "" the first backend's default; `none` and `unknown` are the
// failures' descriptions (the second with %1 for the identifier).
template <class Device>
std::shared_ptr<Device> oneOf(const std::vector<std::shared_ptr<Backend>>& backends,
                              std::vector<std::shared_ptr<Device>> (Backend::*list)(),
                              std::shared_ptr<Device> (Backend::*fallback)(), const QString& guid,
                              const QString& none, const QString& unknown) {
    if (guid.isEmpty()) {
        for (auto& b : backends)
            if (auto d = ((*b).*fallback)()) return d;
        throw Error(none);
    }
    // Backend by backend, so that finding a line's device does not wake the PC's sound (which
    // may mean connecting to a sound server or loading ALSA) when the line comes first.
    for (auto& b : backends)
        for (auto& d : ((*b).*list)())
            if (d->info().guid.compare(guid, Qt::CaseInsensitive) == 0) return d;
    throw Error(unknown.arg(guid));
}

}  // namespace

std::vector<std::shared_ptr<OutputDevice>> SoundService::outputs() {
    return allOf(backends_, &Backend::outputs);
}

std::vector<std::shared_ptr<InputDevice>> SoundService::inputs() {
    return allOf(backends_, &Backend::inputs);
}

std::vector<std::function<std::vector<DeviceInfo>()>> SoundService::outputLists() {
    return listsOf(backends_, &Backend::outputs);
}

std::vector<std::function<std::vector<DeviceInfo>()>> SoundService::inputLists() {
    return listsOf(backends_, &Backend::inputs);
}

std::shared_ptr<OutputDevice> SoundService::output(const QString& guid) {
    return oneOf(backends_, &Backend::outputs, &Backend::defaultOutput, guid,
                 Text::tr("No sound playback device is available."),
                 Text::tr("No sound playback device has the identifier %1."));
}

std::shared_ptr<InputDevice> SoundService::input(const QString& guid) {
    return oneOf(backends_, &Backend::inputs, &Backend::defaultInput, guid,
                 Text::tr("No sound capture device is available."),
                 Text::tr("No sound capture device has the identifier %1."));
}

}  // namespace platform::sound
