#pragma once

#include <QDateTime>
#include <chrono>

namespace platform::desktop {

// The date and time, in UTC: the system's clock, or, while a test has installed a VirtualClock,
// a fixed moment plus the virtual time, so that tests can let hours pass without waiting.
QDateTime currentDateTimeUtc();

// Tests: moves the date and time of the installed VirtualClock forward at once, for hours in
// which the machine only waits. Timers and devices do not see the skip; nothing without an
// installed clock does either.
void skipWallClock(std::chrono::milliseconds d);

}  // namespace platform::desktop
