#pragma once

#include <QCoreApplication>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/Error.h"

struct mqueue;

namespace platform::telephony::sip {

// The thread that runs libre. libre is single-threaded and keeps its loop in process-wide
// state, so every libre call happens on this thread, and a process runs one loop at a time.
// Other threads hand work over with post() or call(): a task queue plus one wake-up through
// libre's mqueue per batch, so a burst of tasks cannot overflow the mqueue's pipe.
class SipLoop {
  public:
    SipLoop() = default;
    ~SipLoop();
    SipLoop(const SipLoop&) = delete;
    SipLoop& operator=(const SipLoop&) = delete;

    // Starts the loop and runs `setup` on it before the loop waits for anything. Throws
    // platform::Error when libre cannot start or `setup` throws (the thread is then gone).
    void start(std::function<void()> setup);

    // Runs `teardown` on the loop, which calls the function it is given once it is done (from
    // a later callback if it waits for the network); then the loop ends and the thread is
    // joined. Tasks still queued are dropped.
    void stop(std::function<void(std::function<void()> done)> teardown);

    // Runs `task` on the loop soon. False when the loop is not running.
    bool post(std::function<void()> task);

    // Runs `task` on the loop and waits for its result; rethrows what it throws. Throws
    // platform::Error when the loop is not running.
    template <class F>
    auto call(F task) -> decltype(task());

    bool onLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    bool running() const;

  private:
    static void onWake(int id, void* data, void* arg);
    void runTasks();
    void wake();

    std::thread thread_;
    struct mqueue* mq_ = nullptr;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool wakePending_ = false;
    bool running_ = false;
};

template <class F>
auto SipLoop::call(F task) -> decltype(task()) {
    using R = decltype(task());
    if (onLoopThread()) return task();
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    const bool posted = post([promise, task = std::move(task)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                task();
                promise->set_value();
            } else {
                promise->set_value(task());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    const auto gone = [] {
        return Error(QCoreApplication::translate("platform::telephony::sip::SipLoop",
                                                 "The telephone line is shut down."));
    };
    if (!posted) throw gone();
    try {
        return future.get();
    } catch (const std::future_error&) {
        throw gone();  // stop() dropped the task
    }
}

}  // namespace platform::telephony::sip
