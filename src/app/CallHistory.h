#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace kestrin {

namespace history {
class HistoryStore;
struct CallRecord;
}  // namespace history
class frmMain;

// The program's call history as the windows reach it: the store the program made (none in a
// program or test that keeps no history), the machine's calls handed to it, the count of
// calls missed since the owner last looked at the Calls view, and which messages are new.
//
// A message is new until it has been played to its end. The marks are kept by file name and
// follow the message folder: a file dropped in by hand has none and is new, and the mark of a
// file that goes is forgotten. GUI thread only.
class CallHistory : public QObject {
    Q_OBJECT
  public:
    // Records `machine`'s calls in `store`; both outlive this object.
    CallHistory(frmMain& machine, history::HistoryStore& store);
    ~CallHistory() override;

    // The one the program made, nullptr where there is none.
    static CallHistory* instance();

    history::HistoryStore& store() const { return store_; }

    // Calls without a message (nor a remote listener) since the Calls view was last seen.
    int missed() const { return missed_; }
    void seen();
    // "1 missed call", "2 missed calls", "" for none.
    QString missedText() const;

    // Whether the message of this bare file name has not been heard to its end.
    bool isNew(const QString& fileName) const { return !heard_.contains(fileName); }
    // How many of the waiting messages are new. Kept as the marks and files change, as the tray
    // asks for it on every change of the machine's state (each ring).
    int newCount() const;
    // The message was played to its end.
    void markHeard(const QString& fileName);

  signals:
    void missedChanged(int missed);
    // The new/heard state of these files changed (all of them: an empty list).
    void heardChanged(const QStringList& fileNames);

  private:
    void followFolder();
    void countMissed(const history::CallRecord& call);

    frmMain& machine_;
    history::HistoryStore& store_;
    int missed_ = 0;
    QSet<QString> heard_;
    int heardWaiting_ = 0;  // the waiting messages that carry a mark
};

}  // namespace kestrin
