#pragma once

#include <chrono>
#include <functional>
#include <vector>

namespace platform {

// A clock that tests advance by hand. While one is installed, the desktop timers and the virtual
// sound devices and simulated lines run on it instead of on real time, so a minute of audio plays
// in a few milliseconds and no test ever sleeps.
//
// advance() moves time in small steps. After every step it fires the timers that fell due, lets
// every clocked device produce or consume its audio, and then pumps the Qt event queue, so that
// queued platform events (capture notifications, telephony events) run at the moment of virtual
// time at which they were raised.
//
// GUI thread only.
class VirtualClock {
  public:
    using Duration = std::chrono::milliseconds;
    using Tick = std::function<void(Duration now)>;

    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    // The installed clock, or nullptr when real time rules.
    static VirtualClock* current();

    Duration now() const { return now_; }
    void advance(Duration d);
    // Pumps queued events without moving time.
    void settle();

    // Called after every step with the new time. Returns a handle for removeTicker().
    int addTicker(Tick tick);
    void removeTicker(int handle);

    // Fine-grained step size (default 5 ms).
    static constexpr Duration step{5};

  private:
    struct Entry {
        int handle;
        Tick tick;
    };
    Duration now_{0};
    int nextHandle_ = 1;
    std::vector<Entry> tickers_;
    VirtualClock* previous_;
};

}  // namespace platform
