#pragma once

#include <QObject>
#include <QString>

namespace platform::desktop {
class Timer;
}

namespace kestrin {

class frmMain;

// What the machine is doing, in words: "Off", "On — waiting", "Ringing (2 of 5)", "Greeting",
// "Recording 0:12 of 1:00", "Playing to the caller". Read from the machine's state alone.
QString machineStatus(frmMain& m);

// Follows machineStatus() and announces each change. It looks a few times a second, which is
// as often as the words can change for a person watching (the recording counts whole seconds).
// GUI thread only.
class MachineStatus : public QObject {
    Q_OBJECT
  public:
    static constexpr int intervalMs = 100;

    explicit MachineStatus(frmMain& m, QObject* parent = nullptr);
    const QString& text() const { return text_; }
    // Looks now (also done by the timer).
    void update();

  signals:
    void changed(const QString& text);

  private:
    frmMain& m_;
    platform::desktop::Timer* timer_;
    QString text_;
};

}  // namespace kestrin
