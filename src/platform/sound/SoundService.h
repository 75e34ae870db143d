#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound/Backend.h"

namespace platform::sound {

// The process's sound devices: the devices of every backend, in the order the backends were
// added. Telephony providers add and remove their line backends while the program runs.
// GUI thread only.
class SoundService {
  public:
    void addBackend(std::shared_ptr<Backend> backend);
    void removeBackend(const std::shared_ptr<Backend>& backend);

    std::vector<std::shared_ptr<OutputDevice>> outputs();
    std::vector<std::shared_ptr<InputDevice>> inputs();
    // The same, one list per backend, each read only when called.
    std::vector<std::function<std::vector<DeviceInfo>()>> outputLists();
    std::vector<std::function<std::vector<DeviceInfo>()>> inputLists();

    // "" selects the default device. Throws platform::Error when there is no such device.
    std::shared_ptr<OutputDevice> output(const QString& guid);
    std::shared_ptr<InputDevice> input(const QString& guid);

  private:
    std::vector<std::shared_ptr<Backend>> backends_;
};

}  // namespace platform::sound
