#pragma once

#include <QString>

namespace platform::telephony::modem {

// Why the device at `device` refuses to be opened (EBUSY: another program holds it open
// exclusively). On a desktop that is ModemManager, which opens every modem it finds: then the
// reason names it and the udev rule that keeps it away. `proc` is where the processes are
// listed (/proc; a folder of the test's own in tests).
QString busyReason(const QString& device, const QString& proc = QStringLiteral("/proc"));

}  // namespace platform::telephony::modem
