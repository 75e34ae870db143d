#pragma once

#include <QString>

namespace platform::telephony::modem {

// The UUCP lock of a serial device, as mgetty, minicom and other programs on the same serial
// device take it: /run/lock/LCK..ttyACM0 (the device's name under /dev, '/' as '_'), holding the
// holder's pid as ten characters and a newline. A lock whose process is gone is stale and is
// removed; one of a running process means the device is in use. Where the lock folder cannot
// be written (a system without one), the device is used without a lock: the exclusive open
// still keeps a second opener out.
class UucpLock {
  public:
    // Takes the lock of the device at `device` (a /dev/serial/by-id link locks what it points
    // to); throws Error naming the holder when another running process holds it.
    explicit UucpLock(const QString& device);
    // Removes the lock file when it is still this process's.
    ~UucpLock();
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Where the locks are: /run/lock, or $KESTRIN_LOCK_DIR (for tests, which own their folder).
    static QString folder();
    // The lock file of a device ("" when the device does not exist).
    static QString fileFor(const QString& device);
    bool held() const { return held_; }

  private:
    QString path_;
    bool held_ = false;
};

}  // namespace platform::telephony::modem
