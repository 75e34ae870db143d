#pragma once

#include <QString>

namespace platform::telephony::modem {

// Tells when a device path may have come back: a USB modem re-plugged makes its node (and the
// /dev/serial/by-id link to it) anew, and udev sets its group after. It watches the nearest
// folder of the path that exists for entries made, moved in or changed; its descriptor becomes
// readable when one is. Where the kernel has no watch to give, the descriptor is -1 and only the
// line's retry timer brings the modem back.
class DeviceWatch {
  public:
    explicit DeviceWatch(const QString& path);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    int fd() const { return fd_; }
    // Reads away what the descriptor reported.
    void drain();

  private:
    int fd_ = -1;
};

}  // namespace platform::telephony::modem
