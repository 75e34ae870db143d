#pragma once

#include <QString>

namespace platform::telephony::modem {

// Tells when a device path may have come back: a USB modem re-plugged makes its node (and the
// /dev/serial/by-id link to it) anew, and udev sets its group after; a program that held the
// modem removes its UUCP lock when it lets go. It watches the nearest folder of the path that
// exists for entries made, moved in or changed, and the lock folder for entries removed; its
// descriptor becomes readable when one is. Where the kernel has no watch to give, the descriptor
// is -1 and only the line's retry timer brings the modem back.
class DeviceWatch {
  public:
    DeviceWatch(const QString& path, const QString& lockFolder);
    ~DeviceWatch();
    DeviceWatch(const DeviceWatch&) = delete;
    DeviceWatch& operator=(const DeviceWatch&) = delete;

    // What the watch would report a change of: whether the device is there, and whether a
    // lock of it is. Looked at before an attempt and again once the watch is set, it covers
    // what changed in between, which the watch cannot report.
    struct Look {
        bool device = false;
        bool lock = false;
        bool operator==(const Look&) const = default;
    };
    static Look look(const QString& path);

    int fd() const { return fd_; }
    // Reads away what the descriptor reported.
    void drain();

  private:
    int fd_ = -1;
};

}  // namespace platform::telephony::modem
