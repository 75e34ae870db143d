/*
 * Emits `timeout` from a QTimer or from a VirtualClock ticker, chosen once, in the constructor, by
 * whether a clock is installed. On the virtual clock, enabled_, interval_ and nextDue_ do the
 * QTimer's work.
 */
#include "platform/desktop/Timer.h"

#include "platform/VirtualClock.h"

namespace platform::desktop {

Timer::Timer(QObject* parent) : QObject(parent) {
    if (VirtualClock* clock = VirtualClock::current()) {
        ticker_ = clock->addTicker([this](VirtualClock::Duration now) {
            if (!enabled_ || interval_ <= 0) return;
            if (now.count() >= nextDue_) {
                // Counted from now, so missed periods are not made up: with interval 100 and due
                // time 100, a tick at 350 fires once and sets 450.
                nextDue_ = now.count() + interval_;
                emit timeout();
            }
        });
    } else {
        real_ = new QTimer(this);
        connect(real_, &QTimer::timeout, this, &Timer::timeout);
    }
}

Timer::~Timer() {
    if (ticker_)
        if (VirtualClock* clock = VirtualClock::current()) clock->removeTicker(ticker_);
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    if (real_) real_->setInterval(ms);
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (real_) {
        if (enabled)
            real_->start();
        else
            real_->stop();
    } else if (enabled) {
        if (VirtualClock* clock = VirtualClock::current())
            nextDue_ = clock->now().count() + interval_;
    }
}

}  // namespace platform::desktop
