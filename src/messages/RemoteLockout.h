#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>

namespace kestrin {

// Failed tries at the remote code and the lockout they bring. After `freeTries` failed tries in
// a row, remote access is refused for 15 minutes, and each further failed try doubles that, up
// to a day, counted from that try. A refused caller is treated as one who keyed a wrong code, so
// a try during a lockout is a failed try as well.
//
// The count and the end of a lockout live in a small file of their own beside the settings
// store (not in it: Setup rewrites the settings, and they are no setting). The file is read at
// each question, so what one run wrote holds in the next. A file that cannot be read counts as
// no failed tries.
class RemoteLockout {
  public:
    static constexpr int freeTries = 5;
    static constexpr std::chrono::minutes firstLockout{15};
    static constexpr std::chrono::hours longestLockout{24};

    // The store beside the settings of the application "Kestrin".
    static QString defaultPath();
    explicit RemoteLockout(QString path = defaultPath());

    // How long the lockout lasts that the failed try number `failures` starts (none below
    // freeTries).
    static std::chrono::milliseconds lockoutAfter(int failures);

    int failures() const;
    // The end of the lockout, or an invalid QDateTime when none was ever set.
    QDateTime lockedUntil() const;
    bool refused(const QDateTime& now) const;

    // Counts one failed try made at `now`; returns true when it started or lengthened a lockout.
    bool recordFailure(const QDateTime& now);
    // A successful access or a new code: no failed tries, no lockout.
    void reset();

    const QString& path() const { return path_; }

  private:
    void write(int failures, const QDateTime& until);

    QString path_;
};

}  // namespace kestrin
