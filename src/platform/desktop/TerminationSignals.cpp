/*
 * Carries signals from the handler to the event loop through a non-blocking pipe, kept at file
 * level because a handler receives no object. The constructor has pipe and notifier ready before
 * it installs the handlers, and the destructor resets the signals before it closes the pipe.
 */
#include "platform/desktop/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "platform/Error.h"

namespace platform::desktop {

namespace {

constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe of the one live instance; -1 when there is none.
int pipeFds[2] = {-1, -1};

void onSignal(int signalNumber) {
    // write() may change errno, which the interrupted code may be about to test.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up for the loop: this one may be lost.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw Error(QStringLiteral("The signal pipe cannot be made."));
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted blocking calls such as read() resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : handled) ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (int s : handled) std::signal(s, SIG_DFL);
    delete notifier_;
    for (int& fd : pipeFds) {
        ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t n;
    // Ends when the emptied pipe gives -1; a blocking one would hang the event loop here.
    while ((n = ::read(pipeFds[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
}

}  // namespace platform::desktop
