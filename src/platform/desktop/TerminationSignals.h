#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform::desktop {

// Turns SIGTERM (systemctl stop, a logout), SIGINT (Ctrl+C) and SIGHUP (the terminal closed)
// into the signal `received` on the GUI thread, so that the program can end as the owner
// closing its window ends it instead of dying where it stands.
//
// The handler only writes the signal's number into a pipe (the one thing a signal handler may
// safely do); a socket notifier reads it in the event loop. One instance at a time; destroying
// it puts the default actions back.
class TerminationSignals : public QObject {
    Q_OBJECT
  public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  signals:
    void received(int signalNumber);

  private:
    void readPipe();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform::desktop
