#pragma once

// A virtual X display (Xvfb) for a program under test that must show real windows: a modal box
// there runs its own event loop until somebody closes it, which the offscreen platform's boxes
// (written to standard error) never do. Xvfb chooses a free display number itself
// (-displayfd), so that tests running side by side do not meet.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kestrin::test {

class VirtualDisplay {
  public:
    // A server that dies right after naming its display (seen on a loaded machine) is started
    // once more: the display is given only once a client can connect to it.
    VirtualDisplay() {
        for (int attempt = 0; attempt < 2 && name_.isEmpty(); ++attempt) {
            if (attempt > 0) stop();
            start();
            if (!name_.isEmpty() && !accepts()) {
                problem_ = "Xvfb named display " + name_.toStdString() + " but takes no client";
                name_.clear();
            }
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    ~VirtualDisplay() {
        stop();
        if (!log_.empty()) ::unlink(log_.c_str());
    }

    // The value of DISPLAY for it (":3"), empty when there is none; then problem() says why.
    const QString& name() const { return name_; }
    const std::string& problem() const { return problem_; }

    // For a case that finds the display gone: whether the server still runs, whether a client
    // reaches it now, and what it wrote.
    std::string report() const {
        const bool running = pid_ > 0 && ::kill(pid_, 0) == 0;
        const std::string path = "/tmp/.X11-unix/X" + name_.mid(1).toStdString();
        std::string text = "Xvfb " + name_.toStdString() + (running ? " runs" : " has gone") +
                           "; abstract socket " + (reaches(path, true) ? "takes" : "refuses") +
                           " a client, file socket " +
                           (reaches(path, false) ? "takes" : "refuses") + " one; its output:\n";
        if (FILE* f = std::fopen(log_.c_str(), "r")) {
            char buffer[4096];
            text.append(buffer, std::fread(buffer, 1, sizeof buffer, f));
            std::fclose(f);
        }
        return text;
    }

  private:
    // X clients on Linux try the abstract socket first, then the file: both must take a client.
    static bool reaches(const std::string& path, bool abstract) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path + (abstract ? 1 : 0), path.c_str(),
                     sizeof address.sun_path - 2);
        const socklen_t length =
            abstract ? static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size())
                     : static_cast<socklen_t>(sizeof address);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool ok =
            fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
        if (fd >= 0) ::close(fd);
        return ok;
    }
    bool accepts() const {
        const std::string path = "/tmp/.X11-unix/X" + name_.mid(1).toStdString();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (::waitpid(pid_, nullptr, WNOHANG) != 0) return false;  // the server has gone
            if (reaches(path, true) && reaches(path, false)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void start() {
        const QByteArray program =
            QStandardPaths::findExecutable(QStringLiteral("Xvfb")).toLocal8Bit();
        if (program.isEmpty()) {
            problem_ = "Xvfb is not installed";
            return;
        }
        int fds[2];
        if (::pipe(fds) != 0) {
            problem_ = std::string("pipe: ") + std::strerror(errno);
            return;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        if (log_.empty()) {
            char path[] = "/tmp/kestrin-xvfb-XXXXXX";
            const int fd = ::mkstemp(path);
            if (fd >= 0) {
                ::close(fd);
                log_ = path;
            }
        }
        posix_spawn_file_actions_addopen(&files, 1, log_.empty() ? "/dev/null" : log_.c_str(),
                                         O_WRONLY | O_APPEND, 0);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawn_file_actions_addclose(&files, fds[0]);
        posix_spawn_file_actions_adddup2(&files, fds[1], 3);
        // -noreset: when its last client leaves, the server stays as it is rather than starting
        // over while the next client may be connecting.
        std::vector<const char*> argv{
            program.constData(), "-displayfd", "3", "-nolisten",   "tcp",
            "-noreset",          "-screen",    "0", "1024x768x24", nullptr};
        const int err = posix_spawn(&pid_, program.constData(), &files, nullptr,
                                    const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&files);
        ::close(fds[1]);
        if (err != 0) {
            pid_ = -1;
            ::close(fds[0]);
            problem_ = "Xvfb: " + std::string(std::strerror(err));
            return;
        }
        // It writes the display's number once it accepts clients.
        std::string number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        pollfd p{fds[0], POLLIN, 0};
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            char c = 0;
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
                ::read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        ::close(fds[0]);
        if (number.empty())
            problem_ = "Xvfb gave no display within 15 s";
        else
            name_ = QStringLiteral(":") + QString::fromStdString(number);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 250 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    QString name_;
    std::string problem_;
    std::string log_;  // the server's standard output and error
};

}  // namespace kestrin::test
