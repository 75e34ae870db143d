#include "support/Watchdog.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrin::test {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::seconds limit{0};
    std::optional<Clock::time_point> deadline;
    std::string what;  // what is running: a case, or the program around the cases
    std::atomic<bool> fired{false};
};
// Never freed: the watching thread is still waiting when the program ends.
State* state = nullptr;

void arm(std::string what) {
    {
        std::lock_guard lock(state->mutex);
        state->what = std::move(what);
        state->deadline = Clock::now() + state->limit;
    }
    state->changed.notify_all();
}

class Listener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& t) override {
        arm(std::string(t.test_suite_name()) + "." + t.name());
    }
    void OnTestEnd(const testing::TestInfo& t) override {
        arm(std::string("what follows ") + t.test_suite_name() + "." + t.name());
    }
};

// gdb attached to this process in batch mode, its output on our standard error. False when it
// cannot be started or fails.
bool stacksFromGdb() {
    // Where ptrace is limited to a process's ancestors, the program lets its debugger in.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::string pid = std::to_string(::getpid());
    std::vector<std::string> words{"gdb",
                                   "-p",
                                   pid,
                                   "-batch",
                                   "-nx",
                                   "-ex",
                                   "set pagination off",
                                   "-ex",
                                   "thread apply all bt"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 2, 1);
    pid_t child = -1;
    const int err = posix_spawnp(&child, "gdb", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (err != 0) return false;
    // gdb itself gets a minute.
    int status = 0;
    for (auto until = Clock::now() + 60s; ::waitpid(child, &status, WNOHANG) == 0;) {
        if (Clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void writeOwnStack(int) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    char head[64];
    const int len = std::snprintf(head, sizeof head, "\nThread %ld:\n", syscall(SYS_gettid));
    [[maybe_unused]] const ssize_t w = ::write(2, head, static_cast<size_t>(len));
    backtrace_symbols_fd(frames, n, 2);
}

// Without gdb: every other thread is signalled to write its own backtrace, one after another.
void stacksFromSignals() {
    struct sigaction action {};
    action.sa_handler = writeOwnStack;
    sigemptyset(&action.sa_mask);
    sigaction(SIGURG, &action, nullptr);
    const long self = syscall(SYS_gettid);
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return;
    while (const dirent* e = ::readdir(tasks)) {
        const long tid = std::atol(e->d_name);
        if (tid <= 0 || tid == self) continue;
        syscall(SYS_tgkill, ::getpid(), tid, SIGURG);
        std::this_thread::sleep_for(200ms);
    }
    ::closedir(tasks);
}

void watch() {
    std::unique_lock lock(state->mutex);
    while (!state->deadline || Clock::now() < *state->deadline) {
        if (state->deadline)
            state->changed.wait_until(lock, *state->deadline);
        else
            state->changed.wait(lock);
    }
    const std::string what = state->what;
    lock.unlock();
    state->fired = true;
    std::fprintf(stderr,
                 "\n[ WATCHDOG ] %s has run for more than %lld s; the stacks of every thread:\n",
                 what.c_str(), static_cast<long long>(state->limit.count()));
    std::fflush(stdout);
    std::fflush(stderr);
    if (!stacksFromGdb()) {
        std::fprintf(stderr, "[ WATCHDOG ] gdb is not at hand; each thread's own backtrace:\n");
        stacksFromSignals();
    }
    std::fprintf(stderr, "\n[  FAILED  ] %s: stopped by the watchdog\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

// A case that was only slow may end while its stacks are printed: the program must fail all
// the same, so its exit waits for the watchdog to end it.
void holdExitOnceFired() {
    while (state->fired) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

void installWatchdog(std::chrono::seconds limit) {
    if (const char* s = std::getenv("KESTRIN_TEST_WATCHDOG"))
        limit = std::chrono::seconds(std::atol(s));
    if (limit.count() <= 0 || state) return;
    state = new State;
    state->limit = limit;
    // The backtrace machinery loads its library now, not later inside a signal handler.
    void* frame[1];
    backtrace(frame, 1);
    std::atexit(holdExitOnceFired);
    arm("the program's start");
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    std::thread(watch).detach();
}

}  // namespace kestrin::test
