#pragma once

#include <QString>

// How the ALSA backend names its devices. The names and identifiers are those the devices were
// listed under before this backend existed (PortAudio's ALSA host made them), so an owner's saved
// choice of a device still finds it.
namespace platform::sound {

// A sound card's PCM device: "<card>: <device> (hw:<card index>,<device index>)", where the
// words of the device's name that repeat the card's are left out ("-" when nothing is left).
QString hardwareDeviceName(const QString& card, const QString& device, int cardIndex,
                           int deviceIndex);

// The lasting identifier of the device listed under `name`, for playback or for capture.
QString alsaDeviceGuid(const QString& name, bool playback);

}  // namespace platform::sound
