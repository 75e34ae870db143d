/*
 * Hands out playback, capture and enumeration objects for the devices of the sound service, and
 * routes events to their receivers. CreateEvent registers a receiver under an id, signal queues
 * that id onto this object's thread, and deliver looks the receiver up there. The enumeration
 * reads its parts lazily through Has, on which the count and the lookups rest.
 */
#include <limits>

#include "platform/Error.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/SoundService.h"

namespace platform::sound {

DirectX8::DirectX8(SoundService& service) : service_(service) {}

DirectX8::~DirectX8() = default;

std::shared_ptr<DirectSound8> DirectX8::DirectSoundCreate(const QString& guid) {
    return std::make_shared<DirectSound8>(service_.output(guid));
}

std::shared_ptr<DirectSoundCapture8> DirectX8::DirectSoundCaptureCreate(const QString& guid) {
    return std::make_shared<DirectSoundCapture8>(*this, service_.input(guid));
}

std::shared_ptr<DirectSoundEnum8> DirectX8::GetDSEnum() {
    return std::make_shared<DirectSoundEnum8>(service_.outputLists());
}

std::shared_ptr<DirectSoundEnum8> DirectX8::GetDSCaptureEnum() {
    return std::make_shared<DirectSoundEnum8>(service_.inputLists());
}

int32_t DirectX8::CreateEvent(DirectXEvent8* receiver) {
    if (!receiver) throw Error(QStringLiteral("An event needs a receiver."));
    std::lock_guard lock(mutex_);
    // Ids count up and are not given out again after DestroyEvent, so a late signal cannot reach a
    // newer receiver.
    const int32_t id = nextEvent_++;
    events_[id] = receiver;
    return id;
}

void DirectX8::DestroyEvent(int32_t eventid) {
    std::lock_guard lock(mutex_);
    if (events_.erase(eventid) == 0)
        throw Error(QStringLiteral("No event with the id %1.").arg(eventid));
}

void DirectX8::signal(int32_t eventid) {
    // Queued even when called on the GUI thread, so signal returns before the receiver runs. Qt
    // drops the call if this object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, eventid] { deliver(eventid); }, Qt::QueuedConnection);
}

void DirectX8::deliver(int32_t eventid) {
    DirectXEvent8* receiver = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = events_.find(eventid);
        // The event may have been destroyed between its signal and this delivery.
        if (it == events_.end()) return;
        receiver = it->second;
    }
    // The lock is released by now, so the receiver may create or destroy events from its callback.
    receiver->DXCallback(eventid);
}

bool DirectSoundEnum8::Has(int32_t index) const {
    if (index < 1) return false;
    // With parts of 2 and 3 devices, index 2 reads only the first part and index 3 reads both.
    while (devices_.size() < static_cast<size_t>(index) && read_ < parts_.size()) {
        std::vector<DeviceInfo> part = parts_[read_++]();
        devices_.insert(devices_.end(), part.begin(), part.end());
    }
    return devices_.size() >= static_cast<size_t>(index);
}

int32_t DirectSoundEnum8::GetCount() const {
    // An index this high is out of reach, so the search runs through all remaining parts.
    Has(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(devices_.size());
}

const DeviceInfo& DirectSoundEnum8::at(int32_t index) const {
    if (!Has(index)) throw Error(QStringLiteral("The device list has no entry %1.").arg(index));
    return devices_[static_cast<size_t>(index - 1)];
}

QString DirectSoundEnum8::GetName(int32_t index) const {
    return at(index).name;
}
QString DirectSoundEnum8::GetGuid(int32_t index) const {
    return at(index).guid;
}

}  // namespace platform::sound
