#include "platform/telephony/sip/SipLoop.h"

#include <QCoreApplication>

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Error.h"
#include "platform/telephony/sip/Libre.h"
#include "platform/telephony/sip/LibreLog.h"

namespace platform::telephony::sip {

namespace {
// The texts of this file, in the user's language.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(platform::telephony::sip::SipLoop)
};
}  // namespace

namespace {
std::atomic<bool> loopInProcess{false};
}

SipLoop::~SipLoop() {
    if (thread_.joinable()) stop([](std::function<void()> done) { done(); });
}

bool SipLoop::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void SipLoop::start(std::function<void()> setup) {
    if (loopInProcess.exchange(true))
        throw Error(Text::tr("Another SIP stack is already running in this program."));
    std::promise<void> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, setup = std::move(setup), &started]() mutable {
        pthread_setname_np(pthread_self(), "kestrin-sip");
        int err = libre_init();
        // A malformed packet makes libre write a line; a flood of them must not flood stderr.
        routeLibreMessagesToLog();
        if (!err) err = mqueue_alloc(&mq_, &SipLoop::onWake, this);
        if (err) {
            started.set_exception(std::make_exception_ptr(
                Error(Text::tr("The SIP stack cannot start: %1").arg(strerror(err)))));
            libre_close();
            return;
        }
        try {
            setup();
        } catch (...) {
            started.set_exception(std::current_exception());
            mq_ = static_cast<struct mqueue*>(mem_deref(mq_));
            libre_close();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        started.set_value();
        // NULL: with a signal handler re_main would take over the process's signals.
        re_main(nullptr);
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            tasks_.clear();
        }
        mq_ = static_cast<struct mqueue*>(mem_deref(mq_));
        libre_close();
    });
    try {
        ready.get();
    } catch (...) {
        thread_.join();
        loopInProcess = false;
        throw;
    }
}

void SipLoop::stop(std::function<void(std::function<void()> done)> teardown) {
    if (!thread_.joinable()) return;
    if (!post([teardown = std::move(teardown)] { teardown([] { re_cancel(); }); })) {
        // The loop never ran (or ended on its own): nothing to tear down on it.
    }
    thread_.join();
    loopInProcess = false;
}

bool SipLoop::post(std::function<void()> task) {
    // The wake-up goes out under the lock: the loop frees the mqueue only after it took the
    // lock and marked itself stopped.
    std::lock_guard lock(mutex_);
    if (!running_) return false;
    tasks_.push_back(std::move(task));
    if (!wakePending_) {
        wakePending_ = true;
        wake();
    }
    return true;
}

void SipLoop::wake() {
    // The mqueue's pipe only fills when the loop is stuck; keep trying rather than lose the
    // batch, whose tasks may be waited for.
    for (int tries = 0; tries < 1000; ++tries) {
        const int err = mqueue_push(mq_, 0, nullptr);
        if (err != EAGAIN) return;
        std::this_thread::yield();
    }
}

void SipLoop::onWake(int, void*, void* arg) {
    static_cast<SipLoop*>(arg)->runTasks();
}

void SipLoop::runTasks() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        wakePending_ = false;
    }
    for (auto& t : batch) t();
}

}  // namespace platform::telephony::sip
