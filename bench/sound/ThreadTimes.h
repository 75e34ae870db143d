#pragma once

// CPU time and wake-ups of a process, thread by thread, from /proc: what a benchmark compares
// before and after a piece of work. A thread's wake-ups are its context switches (voluntary and
// not), each one a sleep it came out of or a preemption.

#include <QDir>
#include <QFile>
#include <QString>
#include <map>

namespace kestrin::bench {

struct ThreadTime {
    QString name;
    double cpu = 0;  // seconds
    long switches = 0;
};

// Every thread of `pid` now, by thread id; empty when the process has gone.
inline std::map<long, ThreadTime> threadTimes(qint64 pid) {
    std::map<long, ThreadTime> out;
    const QString base = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = base + QLatin1Char('/') + tid;
        QFile comm(dir + QStringLiteral("/comm"));
        QFile schedstat(dir + QStringLiteral("/schedstat"));
        QFile status(dir + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly) ||
            !status.open(QIODevice::ReadOnly))
            continue;
        ThreadTime t;
        t.name = QString::fromUtf8(comm.readAll().trimmed());
        // The time it has run, in nanoseconds: the first field (the clock ticks of /stat are too
        // coarse for the tens of milliseconds compared here).
        t.cpu = schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
        for (const QByteArray& l : status.readAll().split('\n'))
            if (l.startsWith("voluntary_ctxt_switches:") ||
                l.startsWith("nonvoluntary_ctxt_switches:"))
                t.switches += l.mid(l.indexOf(':') + 1).trimmed().toLong();
        out[tid.toLong()] = t;
    }
    return out;
}

// What each thread spent between two readings; threads that came and went in between are
// missed, threads that came are counted from zero.
inline std::map<long, ThreadTime> spent(const std::map<long, ThreadTime>& before,
                                        const std::map<long, ThreadTime>& after) {
    std::map<long, ThreadTime> out;
    for (const auto& [tid, t] : after) {
        ThreadTime d = t;
        if (auto it = before.find(tid); it != before.end()) {
            d.cpu -= it->second.cpu;
            d.switches -= it->second.switches;
        }
        if (d.cpu > 0 || d.switches > 0) out[tid] = d;
    }
    return out;
}

inline ThreadTime total(const std::map<long, ThreadTime>& threads) {
    ThreadTime sum;
    for (const auto& [tid, t] : threads) {
        sum.cpu += t.cpu;
        sum.switches += t.switches;
    }
    return sum;
}

}  // namespace kestrin::bench
