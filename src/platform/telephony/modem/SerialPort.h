#pragma once

#include <QString>
#include <chrono>
#include <string>

#include "platform/telephony/modem/UucpLock.h"

namespace platform::telephony::modem {

// The modem's serial device, open for reading and writing in raw mode (no echo, no line
// editing, 8 bits), non-blocking, and held exclusively while open: its UUCP lock is taken
// first, and the open itself is exclusive (TIOCEXCL). Its owner reads it when
// poll() says there is something to read.
class SerialPort {
  public:
    // Throws Error with a reason the owner can act on (no such device, the dialout group).
    explicit SerialPort(const QString& path);
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    int fd() const { return fd_; }
    // Writes all of `bytes` by `deadline`; throws Error when the device takes them no more.
    void write(const std::string& bytes, std::chrono::steady_clock::time_point deadline);
    // Appends what the device has to `out`; false when the device has gone (unplugged).
    bool read(std::string& out);

  private:
    QString path_;
    UucpLock lock_;  // taken before the device is opened, and given back after it is closed
    int fd_ = -1;
};

}  // namespace platform::telephony::modem
