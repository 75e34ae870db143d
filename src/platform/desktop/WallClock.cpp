#include "platform/desktop/WallClock.h"

#include "platform/VirtualClock.h"

namespace platform::desktop {

namespace {
// The skips belong to the clock they were made on; a new clock starts without any.
const VirtualClock* skippedOn = nullptr;
std::chrono::milliseconds skipped{0};

std::chrono::milliseconds skipsOf(const VirtualClock* clock) {
    if (clock != skippedOn) {
        skippedOn = clock;
        skipped = std::chrono::milliseconds(0);
    }
    return skipped;
}
}  // namespace

QDateTime currentDateTimeUtc() {
    if (const VirtualClock* clock = VirtualClock::current()) {
        static const QDateTime origin(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        return origin.addMSecs((clock->now() + skipsOf(clock)).count());
    }
    return QDateTime::currentDateTimeUtc();
}

void skipWallClock(std::chrono::milliseconds d) {
    if (const VirtualClock* clock = VirtualClock::current()) skipped = skipsOf(clock) + d;
}

}  // namespace platform::desktop
