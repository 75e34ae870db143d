#include "platform/VirtualClock.h"

#include <QCoreApplication>
#include <algorithm>

namespace platform {

namespace {
VirtualClock* installed = nullptr;
}

VirtualClock::VirtualClock() : previous_(installed) {
    installed = this;
}

VirtualClock::~VirtualClock() {
    installed = previous_;
}

VirtualClock* VirtualClock::current() {
    return installed;
}

void VirtualClock::settle() {
    // Events posted while handling events are handled too, up to a bound that no sane chain
    // of queued calls reaches.
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void VirtualClock::advance(Duration d) {
    const Duration end = now_ + d;
    settle();
    while (now_ < end) {
        now_ = std::min(end, now_ + step);
        // Tickers may add or remove tickers while they run: iterate over a copy of the handles.
        std::vector<int> handles;
        handles.reserve(tickers_.size());
        for (const auto& e : tickers_) handles.push_back(e.handle);
        for (int h : handles) {
            auto it = std::find_if(tickers_.begin(), tickers_.end(),
                                   [h](const Entry& e) { return e.handle == h; });
            if (it != tickers_.end()) {
                Tick t = it->tick;
                t(now_);
            }
        }
        settle();
    }
}

int VirtualClock::addTicker(Tick tick) {
    const int h = nextHandle_++;
    tickers_.push_back({h, std::move(tick)});
    return h;
}

void VirtualClock::removeTicker(int handle) {
    std::erase_if(tickers_, [handle](const Entry& e) { return e.handle == handle; });
}

}  // namespace platform
