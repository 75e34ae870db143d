// With 100,000 calls in the history: what recording one more call costs (target: under 1 ms),
// on the database's thread and on the GUI thread that asks for it, and how long the Calls view
// takes from being asked for to showing its calls, painted (target: under 300 ms).
//
// Usage: bench_history_100000 [calls] [writes]   (defaults 100000 and 1000)

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/CallHistory.h"
#include "app/CallListModel.h"
#include "app/CallsView.h"
#include "app/frmMain.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryStore.h"
#include "platform/desktop/Desktop.h"
#include "platform/sound/SoundService.h"
#include "platform/sound/virtual/VirtualBackend.h"
#include "platform/telephony/LegacyLine.h"
#include "platform/telephony/TelephonyService.h"

namespace {

using kestrin::history::CallRecord;
using kestrin::history::Outcome;

double ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

// Collects timings and prints their median and maximum. Printing sorts the values in place and
// needs at least one, since an empty vector has no middle or last element. Seven runs give the
// fourth smallest as the median.
struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* what) {
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        std::printf("%-52s median %8.3f ms   max %8.3f ms   (%zu runs)\n", what, median,
                    values.back(), values.size());
    }
};

// Everything but the start time follows from i, so runs are repeatable. For i = 42 the number is
// 0301000042, the outcome is Message because 42 divides by 3, and the duration is 20042 ms. Only
// calls with a message get a file name.
CallRecord call(qint64 startedMs, int i) {
    CallRecord c;
    c.startedMs = startedMs;
    c.line = QStringLiteral("Line 1");
    c.name = QStringLiteral("Caller %1").arg(i);
    c.number = QStringLiteral("0301%1").arg(i, 6, 10, QLatin1Char('0'));
    c.outcome = i % 3 == 0 ? Outcome::Message : Outcome::NoMessage;
    if (c.outcome == Outcome::Message) c.messageFile = QStringLiteral("t,Caller,%1.wav").arg(i);
    c.durationMs = 20000 + i % 40000;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    // At least one write is made, which Figures needs to print.
    const int writes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;

    QTemporaryDir home, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    platform::desktop::setProgramFolder(home.path());
    QDir().mkpath(home.path() + QStringLiteral("/Messages"));
    // The name comes from HistoryStore itself, so the store opened later on the same folder finds
    // the calls filled in here.
    const QString file = QDir(home.path()).filePath(kestrin::history::HistoryStore::fileName());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        kestrin::history::HistoryDatabase db(file);
        // One transaction holds the whole filling, which saves a commit for each of the calls.
        db.db().transaction();
        // A call every five minutes, up to now.
        for (int i = 0; i < count; ++i) {
            // The oldest call comes first and the last lies five minutes before now. The cast
            // matters: 100000 * 300000 is 30,000,000,000, too much for a 32-bit int.
            CallRecord c = call(now - qint64(count - i) * 300000, i);
            db.addCall(c);
        }
        db.db().commit();

        Figures one;
        for (int i = 0; i < writes; ++i) {
            CallRecord c = call(now + i, count + i);
            QElapsedTimer t;
            t.start();
            // Outside the transaction above, so the time includes this call's own commit. The
            // record is built before the timer starts.
            db.addCall(c);
            one.add(ms(t.nsecsElapsed()));
        }
        std::printf("%d calls in the history\n", count);
        one.print("one call recorded (database thread, committed)");
    }

    platform::sound::SoundService sound;
    sound.addBackend(std::make_shared<platform::sound::VirtualBackend>());
    platform::telephony::TelephonyService telephony;
    platform::telephony::setLegacyLineService(&telephony);
    {
        // The database object used for the filling went out of scope with its block, before the
        // store opens the same folder.
        kestrin::history::HistoryStore store(home.path());
        kestrin::frmMain machine({telephony, sound});
        auto* history = new kestrin::CallHistory(machine, store);

        Figures asked;
        for (int i = 0; i < writes; ++i) {
            // Start times and numbers go on after those of the first writes: with the defaults the
            // first one here is number 101000.
            const CallRecord c = call(now + writes + i, count + writes + i);
            QElapsedTimer t;
            t.start();
            store.record(c);
            asked.add(ms(t.nsecsElapsed()));
        }
        // Flushed after the last timing, so its cost stays out of the figures, and before the
        // first view is opened.
        store.flush();
        asked.print("one call recorded (GUI thread, handed over)");

        Figures open, takenIn, painted;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer t;
            t.start();
            // The GUI thread's own part: the loaded list taken into the model (connected
            // before the model is, so that it runs first).
            QElapsedTimer handed;
            const auto started =
                QObject::connect(&store, &kestrin::history::HistoryStore::callsLoaded, &store,
                                 [&handed] { handed.start(); });
            auto* view = new kestrin::CallsView(*history);
            // The view is the context object, so this connection ends when the view is deleted.
            // The lambda refers to handed, which lives for one run only.
            QObject::connect(&view->model(), &kestrin::CallListModel::loadedChanged, view,
                             [&] { takenIn.add(ms(handed.nsecsElapsed())); });
            view->resize(640, 400);
            view->show();
            // Until the calls are there and painted.
            while (!view->model().loaded())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QElapsedTimer paint;
            // grab() renders the list into a pixmap at once, so the painting can be timed without
            // waiting for a paint event.
            paint.start();
            (void)view->lstCalls->grab();
            painted.add(ms(paint.nsecsElapsed()));
            open.add(ms(t.nsecsElapsed()));
            // The history now holds count plus twice writes calls, so fewer rows than count means
            // that the list came in incomplete. It is reported, but the run goes on.
            if (view->model().rowCount() < count)
                std::printf("only %d rows\n", view->model().rowCount());
            delete view;
            // The store outlives the run, so this connection has to be cut by hand; otherwise the
            // next load would call a lambda whose timer is gone.
            QObject::disconnect(started);
        }
        open.print("Calls view made, loaded and painted");
        // Each median is taken on its own, so the parts need not add up to the total.
        takenIn.print("  of which the list taken in (GUI thread)");
        painted.print("  of which the list painted (GUI thread)");
    }
    platform::telephony::setLegacyLineService(nullptr);
    // The targets are not checked here: the exit code is 0 whatever the figures are.
    return 0;
}
