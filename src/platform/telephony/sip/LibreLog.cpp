#include "platform/telephony/sip/LibreLog.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/telephony/sip/Libre.h"

// Only the declarations of libre's debug hook are needed; its macros stay out.
extern "C" {
typedef void(dbg_print_h)(int level, const char* p, size_t len, void* arg);
void dbg_handler_set(dbg_print_h* ph, void* arg);
}

namespace platform::telephony::sip {

Q_LOGGING_CATEGORY(lcLibre, "kestrin.sip.libre", QtInfoMsg)

namespace {

// A flood of malformed packets gives a dozen lines and then six a minute.
LogRateLimit& libreLimit() {
    static LogRateLimit limit(12, std::chrono::seconds(10));
    return limit;
}

std::atomic<bool> routed{false};

void libreLine(int /*level*/, const char* text, size_t len, void* /*arg*/) {
    uint64_t heldBack = 0;
    if (!libreLimit().admit(LogRateLimit::Clock::now(), heldBack)) return;
    const std::string line = libreLogLine(std::string_view(text, len));
    if (line.empty()) return;
    if (heldBack > 0)
        qCWarning(lcLibre, "SIP library: %s (%llu similar lines left out)", line.c_str(),
                  static_cast<unsigned long long>(heldBack));
    else
        qCWarning(lcLibre, "SIP library: %s", line.c_str());
}

}  // namespace

bool LogRateLimit::admit(Clock::time_point now, uint64_t& heldBack) {
    std::lock_guard lock(mutex_);
    if (tokens_ < 0) {
        tokens_ = burst_;
        last_ = now;
    }
    const double refill =
        std::chrono::duration<double>(now - last_) / std::chrono::duration<double>(interval_);
    tokens_ = std::min<double>(burst_, tokens_ + std::max(0.0, refill));
    last_ = now;
    if (tokens_ < 1) {
        ++heldBack_;
        return false;
    }
    tokens_ -= 1;
    heldBack = heldBack_;
    heldBack_ = 0;
    return true;
}

std::string libreLogLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::string line;
    for (char c : text.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    return line;
}

void routeLibreMessagesToLog() {
    dbg_handler_set(&libreLine, nullptr);
    routed = true;
}

}  // namespace platform::telephony::sip

// libre's SIP transport reports a datagram it cannot decode, and a request or response nobody
// takes, with re_fprintf(stderr, ...) rather than through its debug hook. This definition takes
// the place of libre's own (the library calls it through its procedure linkage table): text for
// standard error goes through the same limit into the log once routing is on, all other output
// is formatted and written as libre would. Redirecting the process's standard error instead was
// rejected: it would hold back every other line, a crash report's among them.
extern "C" int re_fprintf(FILE* stream, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = 0;
    if (stream == stderr && platform::telephony::sip::routed) {
        char* text = nullptr;
        n = re_vsdprintf(&text, fmt, ap);
        if (n >= 0 && text)
            platform::telephony::sip::libreLine(0, text, std::strlen(text), nullptr);
        mem_deref(text);
    } else {
        n = re_vfprintf(stream, fmt, ap);
    }
    va_end(ap);
    return n;
}
