#pragma once

#include <QObject>

namespace kestrin {

namespace history {
class HistoryStore;
}
class frmMain;

// The program's call history as the windows reach it: the store the program made (none in a
// program or test that keeps no history), the machine's calls handed to it, and the count of
// calls missed since the owner last looked at the Calls view. GUI thread only.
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

  signals:
    void missedChanged(int missed);

  private:
    history::HistoryStore& store_;
    int missed_ = 0;
};

}  // namespace kestrin
