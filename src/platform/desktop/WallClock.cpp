#include "platform/desktop/WallClock.h"

#include "platform/VirtualClock.h"

namespace platform::desktop {

QDateTime currentDateTimeUtc() {
    if (const VirtualClock* clock = VirtualClock::current()) {
        static const QDateTime origin(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        return origin.addMSecs(clock->now().count());
    }
    return QDateTime::currentDateTimeUtc();
}

}  // namespace platform::desktop
