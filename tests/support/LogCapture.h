#pragma once

// The program's log lines (qInfo, qWarning, ...) while an object of this lives, whichever thread
// writes them; the handler before it is put back at the end.
//
//     LogCapture log;
//     ... the line drops the connection ...
//     EXPECT_TRUE(log.waitFor("the connection to the registrar was lost", 3s));

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace kestrin::test {

class LogCapture {
  public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::keep); }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        std::lock_guard lock(mutex());
        text().clear();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string lines() const {
        std::lock_guard lock(mutex());
        return text();
    }
    bool contains(const std::string& part) const { return lines().find(part) != std::string::npos; }
    // Whether `part` is logged within `timeout`.
    bool waitFor(const std::string& part, std::chrono::milliseconds timeout) const {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!contains(part)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

  private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::string& text() {
        static std::string t;
        return t;
    }
    static void keep(QtMsgType, const QMessageLogContext&, const QString& line) {
        std::lock_guard lock(mutex());
        text() += line.toStdString() + "\n";
    }

    QtMessageHandler previous_ = nullptr;
};

}  // namespace kestrin::test
