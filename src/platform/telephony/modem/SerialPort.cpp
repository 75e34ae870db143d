/*
 * Opens a modem's serial device in raw, non-blocking mode and moves bytes over it. The constructor
 * either ends with a configured descriptor or throws with none left open, so write() and read()
 * use the descriptor without checking it. Both loop over partial transfers: write() waits in
 * poll() up to the caller's deadline, while read() never waits and leaves the polling to the
 * owner.
 */
#include "platform/telephony/modem/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

#include "platform/Error.h"
#include "platform/telephony/modem/BusyDevice.h"

namespace platform::telephony::modem {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::modem::SerialPort)
};
}  // namespace

SerialPort::SerialPort(const QString& path) : path_(path), lock_(path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM)
            throw Error(Text::tr("Kestrin may not open the modem at %1: the device belongs to the "
                                 "group dialout, and you are not in it (sudo adduser $USER "
                                 "dialout, then log in again).")
                            .arg(path));
        // open() gives EBUSY when another process has already set TIOCEXCL on the device.
        if (err == EBUSY) throw Error(busyReason(path));
        if (err == ENOENT || err == ENXIO || err == ENODEV)
            throw Error(Text::tr("There is no modem at %1: is it plugged in?").arg(path));
        throw Error(Text::tr("The modem at %1 cannot be opened: %2").arg(path, strerror(err)));
    }
    struct termios tio {};
    if (::tcgetattr(fd_, &tio) != 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here; errno is saved first because close() may change it.
        const int err = errno;
        ::close(fd_);
        throw Error(Text::tr("%1 is no serial device: %2").arg(path, strerror(err)));
    }
    ::cfmakeraw(&tio);
    // CLOCAL ignores the carrier line, so a modem without a call does not read as hung up; CREAD
    // turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // With VMIN 1 an empty device reads as EAGAIN, and only a device that went away reads 0.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // CDC-ACM sticks ignore the rate; the serial ones that do not are happy with this one.
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    ::tcsetattr(fd_, TCSANOW, &tio);
    ::tcflush(fd_, TCIOFLUSH);
    // Keeps a desktop's modem prober (or a second Kestrin) from talking to it meanwhile.
    ::ioctl(fd_, TIOCEXCL);
}

SerialPort::~SerialPort() {
    if (fd_ < 0) return;
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

void SerialPort::write(const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN)
            throw Error(Text::tr("The modem at %1 went away: %2").arg(path_, strerror(errno)));
        // The time left is worked out anew each round, so many short waits still end at the one
        // deadline. It is looked at only when a write moves nothing, and less than a millisecond
        // left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        struct pollfd p {
            fd_, POLLOUT, 0
        };
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0)
            throw Error(Text::tr("The modem at %1 takes no more data.").arg(path_));
    }
}

bool SerialPort::read(std::string& out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN means the device is drained for now; end of file or another error means it is
        // gone. Bytes read before that are already in `out`, so false can come with data.
        return n < 0 && errno == EAGAIN;
    }
}

}  // namespace platform::telephony::modem
