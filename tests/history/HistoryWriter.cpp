// Records calls into a history database as fast as it can, forever, printing a line after each
// commit: the test kills it with SIGKILL in the middle and opens what is left. With --open it
// only opens the database (bringing an older one up to date) and says so.
#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>
#include <cstring>

#include "history/HistoryDatabase.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[2], "--open") == 0) {
        const kestrin::history::HistoryDatabase db(QString::fromLocal8Bit(argv[1]));
        std::printf("open\n");
        return db.setAside().isEmpty() ? 0 : 1;
    }
    if (argc != 2) return 2;
    kestrin::history::HistoryDatabase db(QString::fromLocal8Bit(argv[1]));
    for (qint64 i = 0;; ++i) {
        kestrin::history::CallRecord call;
        call.startedMs = QDateTime::currentMSecsSinceEpoch();
        call.number = QString::number(i);
        call.outcome = kestrin::history::Outcome::NoMessage;
        if (!db.addCall(call)) return 1;
        std::printf("%lld\n", static_cast<long long>(i));
        std::fflush(stdout);
    }
}
