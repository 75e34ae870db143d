#pragma once

#include <QLoggingCategory>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::telephony::sip {

Q_DECLARE_LOGGING_CATEGORY(lcLibre)

// How many lines a flood may put into the log: a burst of `burst` lines, then one line per
// `interval`. The first line let through after others were held back says how many.
//
// Threads: any; one lock.
class LogRateLimit {
  public:
    using Clock = std::chrono::steady_clock;

    LogRateLimit(int burst, Clock::duration interval) : burst_(burst), interval_(interval) {}

    // Whether a line offered at `now` goes into the log; `heldBack` is then the number of lines
    // left out since the last one that went in.
    bool admit(Clock::time_point now, uint64_t& heldBack);

  private:
    std::mutex mutex_;
    const int burst_;
    const Clock::duration interval_;
    double tokens_ = -1;  // below 0: not started
    Clock::time_point last_{};
    uint64_t heldBack_ = 0;
};

// A line of the SIP library made fit for the log: no control characters (a forged packet cannot
// start a log line of its own), no trailing line break, at most 200 bytes.
std::string libreLogLine(std::string_view text);

// From now on the SIP library's own warnings, one line for each malformed packet it drops
// ("sip: msg decode err: Bad message"), go into the log category "kestrin.sip.libre" at a
// bounded rate instead of onto standard error. Once per process; after libre_init, on the SIP
// thread.
void routeLibreMessagesToLog();

}  // namespace platform::telephony::sip
