#pragma once

#include <QDateTime>

namespace platform::desktop {

// The date and time, in UTC: the system's clock, or, while a test has installed a VirtualClock,
// a fixed moment plus the virtual time, so that tests can let hours pass without waiting.
QDateTime currentDateTimeUtc();

}  // namespace platform::desktop
