#pragma once

#include <QObject>
#include <QString>

namespace kestrin {

class frmMain;

// What the machine is doing, in words: "Off", "On — waiting", "Ringing (2 of 5)", "Greeting",
// "Recording 0:12 of 1:00", "Playing to the caller". Read from the machine's state alone.
QString machineStatus(frmMain& m);

// Follows machineStatus() and announces each change. It looks again each time the machine says
// that its state may have changed (frmMain::stateChanged), never on a timer of its own: the
// words change only through the events the machine handles. GUI thread only.
class MachineStatus : public QObject {
    Q_OBJECT
  public:
    explicit MachineStatus(frmMain& m, QObject* parent = nullptr);
    const QString& text() const { return text_; }
    // Looks now (also done on each of the machine's state changes).
    void update();

  signals:
    void changed(const QString& text);

  private:
    frmMain& m_;
    QString text_;
};

}  // namespace kestrin
